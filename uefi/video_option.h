// The list behind "video=efifb:": mode=N, WxH[-rgb|-bgr|-DEPTH], auto and list.
#pragma once

// Each item that it understands goes into graphics_request, over those before it.
void parse_video_option(const char* list);
