// Other programs, with their output and their errors in one text.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

inline Arguments operator+(Arguments front, const Arguments& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

// Throws if it has to wait for the program beyond a generous time; kills it when it goes.
class Process {
 public:
  explicit Process(const Arguments& command);
  Process(const Process&) = delete;
  ~Process();

  void send(const std::string& text);

  // The output since the last such call, as far as the end of `text`.
  std::string read_through(const std::string& text);

  // Waits for the end, and gives the exit status.
  int finish();

  const std::string& output() const { return output_; }

 private:
  bool read_more();

  pid_t pid_ = 0;
  int socket_ = -1;
  std::string output_;
  size_t consumed_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

// The output of a program that has to succeed.
std::string run(const Arguments& command);
