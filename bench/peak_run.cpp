// lg_peak_run RESULT OUT ERR PROGRAM [ARG...]: runs PROGRAM with standard output to OUT (created
// new) and standard error appended to ERR, and writes "SECONDS PEAK_KB EXIT" to RESULT.
//
// The benchmarks start measured programs through this small process, not straight from their own:
// a process's peak resident memory (ru_maxrss) counts the pages it had before exec, and a child
// forked from the benchmark program starts with all of that program's pages.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: lg_peak_run RESULT OUT ERR PROGRAM [ARG...]\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(argv[3], O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out < 0 || err < 0) ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execvp(argv[4], argv + 4);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) return 1;
    std::fprintf(f, "%.6f %ld %d\n", seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    return std::fclose(f) == 0 ? 0 : 1;
}
