// The cold start of tervik with an image, against a bare Qt window with a menu and a tree built
// with the same flags: each started as a new process (offscreen) until its first paint, the
// two in turn, on every core and on two; the medians and their ratio, and when tervik first
// painted with the image shown.
// Usage: tervik_start_bench TERVIK BARE_WINDOW IMAGE [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long long nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from the start of the process to its first paint and to its first with the image
// shown (-1 where it says none).
struct Started
{
    double firstPaint = -1;
    double imageShown = -1;
};

Started startOnce(const std::vector<const char*>& command, int cores)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const long long started = nowNs();
    const pid_t child = ::fork();
    if (child == 0) {
        if (cores > 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int c = 0; c < cores; ++c)
                CPU_SET(c, &set);
            (void)::sched_setaffinity(0, sizeof set, &set);
        }
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> args;
        for (const char* a : command)
            args.push_back(const_cast<char*>(a));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto since = [&](const char* word) {
        const auto at = text.find(word);
        return at == std::string::npos
                   ? -1.0
                   : static_cast<double>(
                         std::atoll(text.c_str() + at + std::string_view(word).size()) - started) /
                         1e6;
    };
    return {since("first-paint "), since("image-shown ")};
}

// Under strace, where it is at hand: the fsync, fdatasync and rename calls a start makes before
// its first paint; -1 without strace.
int syncsBeforeFirstPaint(const std::vector<const char*>& command)
{
    if (::access("/usr/bin/strace", X_OK) != 0)
        return -1;
    char trace[] = "/tmp/tervik-start-traceXXXXXX";
    const int file = ::mkstemp(trace);
    if (file < 0)
        return -1;
    ::close(file);
    std::vector<const char*> traced = {"/usr/bin/strace",
                                       "-f",
                                       "-o",
                                       trace,
                                       "-e",
                                       "trace=fsync,fdatasync,rename,renameat,renameat2,write"};
    traced.insert(traced.end(), command.begin(), command.end());
    (void)startOnce(traced, 0);
    int syncs = 0;
    if (FILE* in = std::fopen(trace, "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, in)) {
            const std::string_view text(line);
            if (text.find("first-paint") != std::string_view::npos)
                break;
            if (text.find("fsync(") != std::string_view::npos ||
                text.find("fdatasync(") != std::string_view::npos ||
                text.find("rename") != std::string_view::npos)
                ++syncs;
        }
        std::fclose(in);
    }
    ::unlink(trace);
    return syncs;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: tervik_start_bench TERVIK BARE_WINDOW IMAGE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::atoi(argv[4]) : 31;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::vector<const char*> tervik = {argv[1], "--measure-start", argv[3]};
    const std::vector<const char*> bare = {argv[2], "--measure-start"};
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (const int cores : {0, 2}) {
        std::vector<double> a;
        std::vector<double> shown;
        std::vector<double> b;
        for (int r = 0; r < runs + 1; ++r) {
            const Started x = startOnce(tervik, cores);
            const Started y = startOnce(bare, cores);
            if (r == 0)
                continue; // the first of each warms the file cache
            a.push_back(x.firstPaint);
            shown.push_back(x.imageShown);
            b.push_back(y.firstPaint);
        }
        std::printf("cold start to the first paint on %ld cores (median of %d): tervik started "
                    "with an image %.1f ms, a bare Qt window %.1f ms: %.2fx; the image shown "
                    "at %.1f ms\n",
                    cores == 0 ? online : cores, runs, median(a), median(b), median(a) / median(b),
                    median(shown));
    }
    const int tervikSyncs = syncsBeforeFirstPaint(tervik);
    const int bareSyncs = syncsBeforeFirstPaint(bare);
    if (tervikSyncs < 0)
        std::printf("no strace here: the calls before the first paint were not counted\n");
    else
        std::printf("fsync, fdatasync and rename calls before the first paint: tervik %d, the "
                    "bare window %d\n",
                    tervikSyncs, bareSyncs);
    return 0;
}
