// What quillory-cli says about a command line it refuses: what is wrong, then the usage line, and
// the exit status of bad usage.
#pragma once

#include <string>
#include <string_view>

// Writes problem (when not empty) and then usage to stderr; returns 2.
int RefuseUsage(std::string_view problem, std::string_view usage);

// The problems every command shares. Words of the command line are quoted as typed, their
// control characters made visible.
std::string UnknownCommand(std::string_view command);     // "unknown command 'scan'"
std::string UnknownOption(std::string_view option);       // "unknown option '--x'"
std::string RepeatedOption(std::string_view option);      // "option '--jobs' given twice"
std::string UnexpectedArgument(std::string_view word);    // "unexpected argument 'b.img'"
std::string MissingSource();                              // "SOURCE missing"
std::string BadJobs();                                    // "--jobs needs a whole number from 1 to 64"
