/*
 * Checks the paths a page address names and rewords refusals from the option parser and script
 * loader for the person who typed the address. The rewording works on the text of those messages:
 * it keeps the first line, looks for a known shape and falls back to a general sentence when there
 * is none. The functions keep no state, and for the three checks an empty string means the path or
 * list is accepted.
 */
#include "app/PageAddress.h"

#include <nlohmann/json.hpp>

#include "app/Script.h"
#include "runtime/assets/Assets.h"

namespace app {

namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A sentence ends with one full stop, whatever the message it quotes ended with.
std::string sentence(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text + ".";
}

}  // namespace

std::string pagePathProblem(std::string_view path) {
  // A NUL would end the path early in C file calls, so it is looked for before the general rule is
  // applied.
  if (path.find('\0') != std::string_view::npos) return "holds a NUL character";
  return rt::relativePathProblem(path);
}

std::string addressSentence(const std::string& optionError) {
  const std::string line = firstLine(optionError);
  // For "--size: '0x5' is not WxH", quote is 6 and isNot is 12, which gives the option "size" and
  // the value "0x5". The end is searched from the back, so a value that itself holds "' is not "
  // stays whole; the 9 below is the length of that marker.
  const std::size_t quote = line.find(": '");
  const std::size_t isNot = line.rfind("' is not ");
  if (line.rfind("--", 0) == 0 && quote != std::string::npos && isNot != std::string::npos && isNot > quote)
    return sentence("The page's address gives " + line.substr(2, quote - 2) + "=" +
                    echoed(line.substr(quote + 3, isNot - quote - 3)) + ", which is not " + line.substr(isNot + 9));
  return sentence("The page's address is refused: " + (line.rfind("--", 0) == 0 ? line.substr(2) : line));
}

std::string scriptSentence(const std::string& url, const std::string& file, const std::string& error) {
  const std::string line = firstLine(error);
  const std::string prefix = file + ":";
  if (line.rfind(prefix, 0) == 0) {
    // With file "a.txt", the message "a.txt:12: bad" has its digits from 6 to 8, giving line "12"
    // and the text "bad". Without a digit or the ": " after it, the general wording below is used.
    std::size_t digits = prefix.size();
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits > prefix.size() && line.compare(digits, 2, ": ") == 0)
      return sentence("Line " + line.substr(prefix.size(), digits - prefix.size()) + " of the script " + echoed(url) +
                      " is refused: " + line.substr(digits + 2));
  }
  // "script 'FILE' is larger than 16 MB" reads "it is larger than 16 MB"; the file is never named by where the page
  // put it.
  std::string text = line;
  if (const std::string subject = "script '" + file + "' "; text.rfind(subject, 0) == 0)
    text = "it " + text.substr(subject.size());
  // The search resumes after the inserted address, because an address that contains the file name
  // would otherwise be replaced again without end. An empty file name is skipped, as it would
  // match everywhere.
  const std::string shownUrl = echoed(url);
  for (std::size_t at = text.find(file); !file.empty() && at != std::string::npos;
       at = text.find(file, at + shownUrl.size()))
    text.replace(at, file.size(), shownUrl);
  return sentence("The script " + echoed(url) + " is refused: " + text);
}

std::string scriptAddressProblem(const std::string& url) {
  const std::string why = pagePathProblem(url);
  if (why.empty()) return {};
  return sentence("The script address " + echoed(url) + " " + why +
                  ": a script is named relative to the page, inside its folder");
}

std::string assetsListProblem(const std::string& listUrl, std::string_view listText) {
  // Without exceptions, broken JSON comes back as a discarded value, which is not an array and so
  // gets the same refusal as a wrong type.
  const nlohmann::json list = nlohmann::json::parse(listText, nullptr, /*allow_exceptions=*/false);
  const std::string refused = "The assets list " + echoed(listUrl) + " is refused, none of its files used: ";
  if (!list.is_array()) return sentence(refused + "it is not a JSON list of file paths");
  // The first bad entry refuses the whole list, and positions are told from 1. An empty list
  // passes.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) return sentence(refused + "its entry " + std::to_string(i + 1) + " is not a path");
    const std::string entry = list[i].get<std::string>();
    if (const std::string why = pagePathProblem(entry); !why.empty())
      return sentence(refused + "its entry '" + echoed(rt::shownPath(entry)) + "' " + why);
  }
  return {};
}

}  // namespace app
