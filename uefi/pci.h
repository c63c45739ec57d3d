// Quieting PCI DMA before the kernel has an IOMMU to contain it.
#pragma once

// Disconnects the drivers of the devices behind bridges, then stops the bridges from mastering the
// bus. No failure stops the boot.
void stop_bridge_bus_mastering();
