/*
 * Runs another program with one socket as its input, output and errors. The constructor starts it,
 * send() and read_through() hold a dialogue with it, and finish() reads to the end and then
 * collects its status. Reading goes through read_more(), which gathers the text in output_ and
 * keeps to one deadline for the whole life of the process.
 */
#include "tests/support/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

using namespace std::chrono;

Process::Process(const Arguments& command) : deadline_(steady_clock::now() + minutes(2)) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error("no socket");
  }
  socket_ = ends[0];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_adddup2(&actions, ends[1], stream);
  }
  std::vector<char*> words;
  for (const std::string& word : command) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);

  const int error = posix_spawnp(&pid_, words[0], &actions, nullptr, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this copy of the child's end stayed open, reading would never come to an end of the
  // stream.
  close(ends[1]);
  if (error != 0) throw std::runtime_error("cannot start " + command[0]);
}

Process::~Process() {
  // finish() sets the pid to 0 once the child is collected; kill() with 0 would hit the test's own
  // process group.
  if (pid_ != 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(socket_);
}

void Process::send(const std::string& text) {
  if (::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) < 0) {
    throw std::runtime_error("the program has ended:\n" + output_);
  }
}

std::string Process::read_through(const std::string& text) {
  while (output_.find(text, consumed_) == std::string::npos) {
    if (!read_more()) throw std::runtime_error("no '" + text + "' in:\n" + output_);
  }
  // With "a> b> " in the output, reading through "> " gives "a> " and the next time "b> ".
  const size_t start = std::exchange(consumed_, output_.find(text, consumed_) + text.size());
  return output_.substr(start, consumed_ - start);
}

int Process::finish() {
  // Reads before waiting, as a child that fills the socket would block and never exit.
  while (read_more()) {
  }
  int status = 0;
  waitpid(std::exchange(pid_, 0), &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Process::read_more() {
  const auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now()).count();
  pollfd readable = {socket_, POLLIN, 0};
  if (left <= 0 || poll(&readable, 1, left) <= 0) {
    throw std::runtime_error("timed out after:\n" + output_);
  }
  char chunk[4096];
  const ssize_t size = read(socket_, chunk, sizeof chunk);
  if (size > 0) output_.append(chunk, size);
  return size > 0;
}

std::string run(const Arguments& command) {
  Process process(command);
  if (process.finish() != 0) throw std::runtime_error(command[0] + ":\n" + process.output());
  return process.output();
}
