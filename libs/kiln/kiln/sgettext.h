/* Translation of texts that carry a context before a vertical bar
   ("Ranges|Locations"): looked up whole, and shown without the context
   when there is no translation.

   Any thread; reads the message catalogues, allocates nothing. */

#ifndef KILN_SGETTEXT_H
#define KILN_SGETTEXT_H

namespace Kiln {

char const* sgettext (char const* domain_name, char const* msgid);

} // namespace Kiln

#endif
