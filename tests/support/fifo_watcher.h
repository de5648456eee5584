// A FIFO without a writer and a watcher beside it: opening it for reading
// would wait for a writer, so the watcher opens its writing end whenever a
// reader holds it, which ends such a wait and records that it happened.
#pragma once

#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

class fifo_watcher {
  public:
    // Makes the FIFO at `path`; made() says whether that worked.
    explicit fifo_watcher(std::string path) : path_(std::move(path))
    {
        made_ = mkfifo(path_.c_str(), 0600) == 0;
        if (made_) watcher_ = std::thread([this] { watch(); });
    }
    fifo_watcher(const fifo_watcher&) = delete;
    fifo_watcher& operator=(const fifo_watcher&) = delete;
    ~fifo_watcher() { stop(); }

    bool made() const { return made_; }

    // Ends the watch; true when a reader had opened the FIFO meanwhile.
    bool stop()
    {
        done_ = true;
        if (watcher_.joinable()) watcher_.join();
        return opened_;
    }

  private:
    void watch()
    {
        while (!done_) {
            const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                opened_ = true;
                close(writer);
            }
            std::this_thread::yield();
        }
    }

    std::string path_;
    bool made_ = false;
    std::atomic<bool> done_ = false, opened_ = false;
    std::thread watcher_;
};
