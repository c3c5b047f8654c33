/*
 * Starts a program with fork and execve, waits for it and reads its output back from two temporary
 * files. Both files are made before the fork and removed after they are read. The child shares
 * nothing with the caller but the descriptors it is given and the environment.
 */
#include "run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

extern char **environ;

namespace wpgtest {

namespace {

std::string Slurp(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string> &argv) { return RunProgram(argv, RunOptions()); }

ProgramResult RunProgram(const std::vector<std::string> &argv, const RunOptions &options) {
    ProgramResult r;
    if (argv.empty()) return r;
    // Output goes to files, not pipes: a long trace cannot fill a pipe nobody is reading.
    char outName[] = "/tmp/vswpg-run-out-XXXXXX";
    char errName[] = "/tmp/vswpg-run-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    if (outFd < 0 || errFd < 0) return r;
    // execve takes pointers to writable characters, so the arguments are copied; args must stay
    // unchanged while pointers refers into it.
    std::vector<std::string> args = argv;
    std::vector<char *> pointers;
    for (std::string &a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // Everything the child needs is prepared before the fork: after it, only system calls.
    const int inFd = options.stdinPath.empty() ? -1 : open(options.stdinPath.c_str(), O_RDONLY);
    // With a stdoutPath the temporary file stays empty, and so does r.out.
    const int toFd = options.stdoutPath.empty() ? outFd : open(options.stdoutPath.c_str(), O_WRONLY);
    // When a named stream cannot be opened there is no fork, and the status stays -1.
    const pid_t pid = (options.stdinPath.empty() || inFd >= 0) && toFd >= 0 ? fork() : -1;
    if (pid == 0) {
        if (inFd >= 0) dup2(inFd, 0);
        dup2(toFd, 1);
        dup2(errFd, 2);
        if (options.addressSpace != 0) {
            // Set in the child, so the limit binds the program and not the test; it survives
            // execve.
            const struct rlimit limit = {options.addressSpace, options.addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        execve(args[0].c_str(), pointers.data(), environ);
        // A failed execve shows up as status 127. _exit keeps the child from running the test's
        // exit handlers or flushing its copied buffers.
        _exit(127);
    }
    if (pid > 0) {
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        // A program killed by signal 9 gives 137.
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    if (inFd >= 0) close(inFd);
    if (toFd >= 0 && toFd != outFd) close(toFd);
    close(outFd);
    close(errFd);
    r.out = Slurp(outName);
    r.err = Slurp(errName);
    unlink(outName);
    unlink(errName);
    return r;
}

}  // namespace wpgtest
