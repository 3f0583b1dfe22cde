// SPDX-License-Identifier: MIT
// The command line of Casa Lookout and of its two tools: --help and --version
// answer at once, before any window, lock or file is touched; a switch the
// program takes (clookout's --unattended-start) is handed back; an argument
// the program does not take is refused with a short usage and exit code 2.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifndef LOOKOUT_VERSION
#define LOOKOUT_VERSION "unknown"
#endif

namespace commandline {

enum class Action {
    Run,      // go on and start the program
    Help,     // print the help and end with 0
    Version,  // print the version and end with 0
    Refuse,   // print the usage to stderr and end with 2
};

struct Parsed {
    Action action = Action::Run;
    std::string refused;             // the argument that was not understood
    std::vector<std::string> files;  // the file names given, in order
    std::vector<std::string> flags;  // the switches given, each once, in order
};

// What a program that takes at most maxFiles file names and the switches in
// flags makes of its arguments (argv[0] excluded).  "--" ends the options, so
// a file whose name begins with a dash can still be given.
inline Parsed parse(const std::vector<std::string>& arguments, std::size_t maxFiles,
                    const std::vector<std::string>& flags = {})
{
    Parsed parsed;
    std::size_t files = 0;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--help" && parsed.action == Action::Run) {
                parsed.action = Action::Help;
                continue;
            }
            if (argument == "--version" && parsed.action == Action::Run) {
                parsed.action = Action::Version;
                continue;
            }
            if (std::find(flags.begin(), flags.end(), argument) != flags.end()) {
                if (std::find(parsed.flags.begin(), parsed.flags.end(), argument) == parsed.flags.end())
                    parsed.flags.push_back(argument);
                continue;
            }
            return Parsed{Action::Refuse, argument, {}, {}};
        }
        if (++files > maxFiles)
            return Parsed{Action::Refuse, argument, {}, {}};
        parsed.files.push_back(argument);
    }
    // --help or --version beside a file name is still only an answer.
    return parsed;
}

struct Program {
    const char* name;   // as it is started: clookout, clookout-viewer, ...
    const char* usage;  // the synopsis after the name
    const char* help;   // the lines after the usage line in --help
    std::size_t maxFiles;
    std::vector<std::string> flags = {};  // the switches it takes besides --help and --version
};

// Handles --help, --version and refused arguments.  Returns -1 when the
// program should go on and start (with the file names given in files and the
// switches given in flags, when asked for), otherwise the exit code to end
// with.
inline int answer(const Program& program, int argc, char** argv, std::vector<std::string>* files = nullptr,
                  std::vector<std::string>* flags = nullptr)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    const Parsed parsed = parse(arguments, program.maxFiles, program.flags);
    switch (parsed.action) {
    case Action::Run:
        if (files)
            *files = parsed.files;
        if (flags)
            *flags = parsed.flags;
        return -1;
    case Action::Help:
        std::printf("Usage: %s %s\n%s", program.name, program.usage, program.help);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case Action::Version:
        std::printf("%s (Casa Lookout) %s\n", program.name, LOOKOUT_VERSION);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case Action::Refuse:
        std::fprintf(stderr, "%s: unexpected argument '%s'\nUsage: %s %s\nTry '%s --help' for more.\n", program.name,
                     parsed.refused.c_str(), program.name, program.usage, program.name);
        return 2;
    }
    return 2;
}

}  // namespace commandline
