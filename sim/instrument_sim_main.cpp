// instrument-sim: a simulated instrument on a pseudo-terminal, for trying
// Pendrik and Solvard without an instrument. Prints the device path (or its
// stable link) and serves until SIGINT or SIGTERM.
#include "sim/instrument.h"
#include "sim/program_files.h"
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

// Usage text, printed to standard output for --help (exit status 0) and to standard error after a
// missing value or an unknown argument (exit status 2).
const char kUsage[] =
    "Usage: instrument-sim [--link] [--path-file FILE] [--scenario FILE] [--transcript FILE] [--quiet]\n"
    "\n"
    "Starts a simulated instrument on a pseudo-terminal, prints its device path\n"
    "on standard output and serves until SIGINT or SIGTERM.\n"
    "\n"
    "  --link             keep a link to the device that stays the same from run to\n"
    "                     run ($XDG_RUNTIME_DIR/korvane/instrument-sim, or\n"
    "                     korvane-<uid>/instrument-sim in the temporary folder),\n"
    "                     removed on exit; the link is printed instead of the device\n"
    "  --path-file FILE   also write the printed path to FILE\n"
    "  --scenario FILE    script the instrument (format: sim/scenario.h, or\n"
    "                     the README's section on the simulated instrument)\n"
    "  --transcript FILE  write every frame sent and received to FILE as it happens\n"
    "  --quiet            no messages on standard error\n"
    "\n"
    "Files are never written through a symbolic link.\n"
    "Offer the device to the programs with KORVANE_EXTRA_PORTS=\"Simulated instrument=PATH\".\n";

} // namespace

int main(int argc, char **argv)
{
    std::string pathFile, scenario, transcript;
    bool quiet = false;
    bool link = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value and advances i past it, so the loop does
        // not read it as an option. For example, "--scenario s.txt" stores "s.txt" and moves i
        // onto it. An option given as the last argument ends the program with status 2.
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
        else if (a == "--link")
            link = true;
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
    // Blocked before the instrument is constructed at 84, so any thread it starts already has
    // these signals blocked. The signals then wait for sigwait instead of ending the process with
    // their default action. SIGHUP also ends the wait.
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    std::unique_ptr<sim::Instrument> inst;
    // Construction failure arrives as an exception and ends the run with status 1, before any file
    // or link is made.
    try {
        inst = std::make_unique<sim::Instrument>();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "instrument-sim: %s\n", e.what());
        return 1;
    }
    std::string err;
    // Set before the scenario is applied. setTranscriptFile also writes entries recorded earlier,
    // so the file starts complete either way.
    if (!transcript.empty() && !inst->setTranscriptFile(transcript, &err)) {
        std::fprintf(stderr, "instrument-sim: cannot write the transcript: %s\n", err.c_str());
        return 1;
    }
    if (!scenario.empty()) {
        bool fileRefused = false;
        if (!sim::applyScenarioFile(*inst, scenario, &err, &fileRefused)) {
            std::fprintf(stderr, "instrument-sim: %s: %s\n", scenario.c_str(), err.c_str());
            // Exit status 1 when applyScenarioFile reports the file itself as refused, and 2
            // otherwise.
            return fileRefused ? 1 : 2;
        }
    }
    const std::string &device = inst->devicePath();
    // Declared outside the if, so the link lasts until main returns.
    sim::DeviceLink deviceLink;
    if (link) {
        const std::string folder = sim::privateFolder(&err);
        // privateFolder returns an empty string on failure and leaves the reason in err.
        if (folder.empty() || !deviceLink.create(folder, "instrument-sim", device, &err)) {
            std::fprintf(stderr, "instrument-sim: no stable link: %s\n", err.c_str());
            return 1;
        }
    }
    const std::string path = link ? deviceLink.path() : device;
    // The path file is written before the path appears on standard output.
    if (!pathFile.empty() && !sim::writeFileNoFollow(pathFile, path + "\n", &err)) {
        std::fprintf(stderr, "instrument-sim: cannot write the path file: %s\n", err.c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    // Flushed because standard output may be a pipe, which is fully buffered, and the process now
    // blocks in sigwait.
    std::fflush(stdout);
    if (!quiet) {
        if (link)
            std::fprintf(stderr, "instrument-sim: simulated instrument on %s (%s); stop it with Ctrl-C\n",
                         path.c_str(), device.c_str());
        else
            std::fprintf(stderr, "instrument-sim: simulated instrument on %s; stop it with Ctrl-C\n", path.c_str());
    }

    int sig = 0;
    // sigwait returns 0 when it takes a signal and an error number otherwise; the loop simply
    // waits again.
    while (sigwait(&sigs, &sig) != 0) {
    }
    if (!quiet)
        std::fprintf(stderr, "instrument-sim: stopped (%s)\n", strsignal(sig));
    // Destroys the instrument explicitly, before deviceLink and the other locals go out of scope.
    inst.reset();
    return 0;
}
