// What quillory-cli says about a command line it refuses: what is wrong, then the usage line, and
// the exit status of bad usage.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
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

// An option that takes a whole number ("--jobs N", "--partition N") at args[i]: parses the word
// after it into value and moves i past it. The problem it makes (given twice, or no valid number
// after it, as bad says), or "" once value holds the number.
std::string TakeNumberOption(std::span<const std::string_view> args, std::size_t& i, std::optional<int>& value,
                             std::optional<int> (*parse)(std::string_view), std::string (*bad)());
