// instrument-sim: a simulated instrument on a pseudo-terminal, for trying
// Pendrik and Solvard without an instrument. Prints the device path and
// serves until SIGINT or SIGTERM.
#include "sim/instrument.h"
#include "sim/scenario.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char kUsage[] =
    "Usage: instrument-sim [--path-file FILE] [--scenario FILE] [--transcript FILE] [--quiet]\n"
    "\n"
    "Starts a simulated instrument on a pseudo-terminal, prints its device path\n"
    "on standard output and serves until SIGINT or SIGTERM.\n"
    "\n"
    "  --path-file FILE   also write the device path to FILE\n"
    "  --scenario FILE    script the instrument (format: sim/scenario.h, or\n"
    "                     the README's section on the simulated instrument)\n"
    "  --transcript FILE  write every frame sent and received to FILE as it happens\n"
    "  --quiet            no messages on standard error\n"
    "\n"
    "Offer the device to the programs with KORVANE_EXTRA_PORTS=\"Simulated instrument=PATH\".\n";

bool writePathFile(const std::string &file, const std::string &path)
{
    const std::string tmp = file + ".tmp";
    std::FILE *f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return false;
    const bool ok = std::fputs(path.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string pathFile, scenario, transcript;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string &dst) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "instrument-sim: %s needs a value\n%s", a.c_str(), kUsage);
                std::exit(2);
            }
            dst = argv[++i];
        };
        if (a == "--path-file")
            value(pathFile);
        else if (a == "--scenario")
            value(scenario);
        else if (a == "--transcript")
            value(transcript);
        else if (a == "--quiet")
            quiet = true;
        else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "instrument-sim: unknown argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }

    // The signals are taken by sigwait below; every thread inherits the mask.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    std::unique_ptr<sim::Instrument> inst;
    try {
        inst = std::make_unique<sim::Instrument>();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "instrument-sim: %s\n", e.what());
        return 1;
    }
    if (!transcript.empty() && !inst->setTranscriptFile(transcript)) {
        std::fprintf(stderr, "instrument-sim: cannot write the transcript '%s': %s\n", transcript.c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (!scenario.empty()) {
        std::string err;
        if (!sim::applyScenarioFile(*inst, scenario, &err)) {
            std::fprintf(stderr, "instrument-sim: %s: %s\n", scenario.c_str(), err.c_str());
            return 2;
        }
    }
    const std::string &path = inst->devicePath();
    if (!pathFile.empty() && !writePathFile(pathFile, path)) {
        std::fprintf(stderr, "instrument-sim: cannot write '%s': %s\n", pathFile.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    if (!quiet)
        std::fprintf(stderr, "instrument-sim: simulated instrument on %s; stop it with Ctrl-C\n", path.c_str());

    int sig = 0;
    while (sigwait(&sigs, &sig) != 0) {
    }
    if (!quiet)
        std::fprintf(stderr, "instrument-sim: stopped (%s)\n", strsignal(sig));
    inst.reset();
    return 0;
}
