#pragma once
// What the page's address names, checked before anything of it is fetched: the script (script=) and, with
// assets=, every entry of the assets list keep the rule asset paths keep on the desktop (relative, not empty, no
// ".." part, no NUL), so that nothing fetched is written outside its folder. A refusal is one plain sentence
// that names what the person gave: the option as the address wrote it, the script by its address and line.
#include <string>
#include <string_view>

namespace app {

/// Why a path named by the page's address breaks the asset path rule ("is absolute", "leaves its folder", ...),
/// or empty when it keeps it.
std::string pagePathProblem(std::string_view path);

/// The sentence for a bad option of the address, from the option parser's message: "--frames: 'abc' is not N"
/// reads "The page's address gives frames=abc, which is not N."
std::string addressSentence(const std::string& optionError);

/// The sentence for a script the app refused, named by its address: the loader's message about the file it read
/// ("FILE:2: message" or "script 'FILE' ...") reads "Line 2 of the script URL is refused: message."
std::string scriptSentence(const std::string& url, const std::string& file, const std::string& error);

/// The sentence for a script address that breaks the rule, or empty when it keeps it.
std::string scriptAddressProblem(const std::string& url);

/// Empty when the assets list's text is a JSON list of paths that all keep the rule, else the sentence that
/// refuses the whole list.
std::string assetsListProblem(const std::string& listUrl, std::string_view listText);

}  // namespace app
