// A program running on a pseudo-terminal, driven as a person at the keyboard
// would: wait for text on the screen, type keys, end the session.
#pragma once

#include <string>
#include <sys/types.h>

class terminal_session {
  public:
    explicit terminal_session(const std::string& path);
    ~terminal_session();
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    // Waits until `text` is on the screen (or `seconds` pass); returns the
    // screen's text since the last call up to and including it, "" when it
    // did not appear.
    std::string wait_for(const std::string& text, int seconds = 10);

    // Everything that reaches the screen within `milliseconds`.
    std::string read_for(int milliseconds);

    // Sends keys as typed: the terminal echoes them and delivers lines.
    void type(const std::string& keys);

    // Waits for the program to end: its exit status, or -signal.
    int wait_exit(int seconds = 10);

  private:
    int master_ = -1;
    pid_t child_ = -1;
    std::string pending_;
    bool read_some(int milliseconds);
};
