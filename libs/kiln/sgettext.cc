/*
 * Translates a msgid that may carry a context before its last '|'; when there is no translation,
 * only the text after that bar is returned.
 */
#include "kiln/sgettext.h"

#include <cstring>
#include <libintl.h>

namespace Kiln {

char const*
sgettext (char const* domain_name, char const* msgid)
{
	if (!msgid) {
		return "";
	}
	char const* msgval = dgettext (domain_name, msgid);
	if (msgval == msgid || std::strcmp (msgval, msgid) == 0) {
		if (char const* bar = std::strrchr (msgid, '|')) {
			return bar + 1;
		}
	}
	return msgval;
}

} // namespace Kiln
