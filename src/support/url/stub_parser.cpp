// Placeholder until the real parser lands.
#include "support/url/parser.h"
namespace korvane::url {
// With these definitions every parse fails whatever the input or base, so a blob URL's origin
// always comes out as "null".
Result<URL> Parser::parse(std::string_view, URL const*) { return Err { std::string("relative URL without a base") }; }
Result<std::string> Parser::parse_host(std::string_view, bool) { return Err { std::string("empty host") }; }
std::string URL::serialize(bool) const { return {}; }
std::string URL::origin() const { return "null"; }
std::string URL::path() const { return {}; }
bool URL::is_special() const { return false; }
// No scheme default is added, and default_port below gives nothing for any scheme.
std::optional<std::uint16_t> URL::port_or_default() const { return m_port; }
std::optional<std::uint16_t> default_port(std::string_view) { return {}; }
}
