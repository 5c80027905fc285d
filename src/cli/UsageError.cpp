/*
 * Builds the refusal messages for a bad command line and writes them with the usage text to
 * stderr. Words the user typed are wrapped in single quotes after VisibleText, so their control
 * characters show as text.
 */
#include "cli/UsageError.h"

#include "cli/Jobs.h"
#include "platform/ControlCharacters.h"

#include <cstdio>

namespace {

std::string Quoted(std::string_view word)
{
    return "'" + VisibleText(word) + "'";
}

} // namespace

int RefuseUsage(std::string_view problem, std::string_view usage)
{
    if (!problem.empty())
        std::fprintf(stderr, "%.*s\n", static_cast<int>(problem.size()), problem.data());
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
}

std::string UnknownCommand(std::string_view command)
{
    return "unknown command " + Quoted(command);
}

std::string UnknownOption(std::string_view option)
{
    return "unknown option " + Quoted(option);
}

std::string RepeatedOption(std::string_view option)
{
    return "option " + Quoted(option) + " given twice";
}

std::string UnexpectedArgument(std::string_view word)
{
    return "unexpected argument " + Quoted(word);
}

std::string MissingSource()
{
    return "SOURCE missing";
}

std::string BadJobs()
{
    return "--jobs needs a whole number from 1 to " + std::to_string(MaxJobs);
}

std::string TakeNumberOption(std::span<const std::string_view> args, std::size_t& i, std::optional<int>& value,
                             std::optional<int> (*parse)(std::string_view), std::string (*bad)())
{
    if (value)
        return RepeatedOption(args[i]);
    // With no word after the option, value becomes nullopt and i stays, so bad() is the problem.
    // With one, i moves onto it: "--jobs 4" at i=0 leaves i=1 and value 4.
    value = i + 1 < args.size() ? parse(args[++i]) : std::nullopt;
    return value ? std::string() : bad();
}
