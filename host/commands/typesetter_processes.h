// Typesetting jobs run in processes of their own (the tessalind-typesetter program beside the host's
// executable), one job at a time each, so that an abort or a crash in the engine or a library it uses
// ends that job with an error, never the program. Processes are started ahead and kept for the next job:
// one spare always waits, so a job never waits for a start; more end after a while idle.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commands/typesetting.h"

namespace tessalind {

// The typesetting program's fixed place: beside the running executable.
std::filesystem::path typesetter_program();

class TypesetterProcesses {
 public:
  struct Options {
    std::filesystem::path program = typesetter_program();
    // Only in test mode: the processes honour a fault that test_arm_fault names.
    bool test_faults = false;
    // Said when a process ends in the middle of a job; from any thread.
    std::function<void(const std::string&)> log;
    unsigned spares = 1;
    std::chrono::milliseconds idle_life = std::chrono::seconds(30);
  };
  // Starts the spares at once.
  explicit TypesetterProcesses(Options options);
  // Ends every process, busy or not.
  ~TypesetterProcesses();
  TypesetterProcesses(const TypesetterProcesses&) = delete;
  TypesetterProcesses& operator=(const TypesetterProcesses&) = delete;

  // The next job carries this fault (test mode only).
  void arm_fault(std::string fault);
  // Ends every process at once; jobs in hand fail and later ones are refused.
  void stop();
  // Processes alive now, busy or waiting (for tests).
  size_t alive() const;

  struct Process {
    int pid = 0;
    int fd = -1;
    std::chrono::steady_clock::time_point idle_since;
  };
  // For one job: a waiting process, or one started for it; throws std::runtime_error when none can be had.
  Process take();
  // A process that answered its job waits for the next.
  void give_back(Process p);
  // A process that stopped answering: ended, reaped, and its end told in plain words.
  std::string end_busy(Process p, bool in_job);
  // The fault the next job carries, taken once.
  std::string take_fault();

 private:
  void keep();
  Process start(std::string& error);

  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the keeper has work
  std::condition_variable started_;  // a process is waiting, or a start failed
  std::vector<Process> idle_;        // oldest first
  std::set<int> busy_;
  unsigned hungry_ = 0;              // jobs waiting for a start
  uint64_t asks_ = 0;
  uint64_t failed_starts_ = 0;
  std::string start_error_;
  bool spares_held_ = false;         // the last start failed: spares wait until a job asks
  std::string fault_;
  bool stopped_ = false;
  std::thread keeper_;
};

// The engine's two entries, each job run in one of these processes. A process that ends before
// answering makes the job throw std::runtime_error with a plain reason.
TypesetEngine process_engine(std::shared_ptr<TypesetterProcesses> processes);

}  // namespace tessalind
