/* XMLTree::read_buffer on arbitrary bytes: never crashes, and whatever it
   accepts writes out and reads back to an equal tree. */

#include <cstdint>
#include <cstdlib>
#include <string>

#include <kiln/xml++.h>

extern "C" int
LLVMFuzzerTestOneInput (uint8_t const* data, size_t size)
{
	std::string const text (reinterpret_cast<char const*> (data), size);
	XMLTree tree;
	if (!tree.read_buffer (text)) {
		if (tree.error_message ().empty () || tree.root ()) {
			abort (); /* a failure must say why and leave no tree */
		}
		return 0;
	}
	std::string const out = tree.write_buffer ();
	XMLTree again;
	if (!again.read_buffer (out) || !(*again.root () == *tree.root ())) {
		abort ();
	}
	XMLNode copy (*tree.root ());
	if (copy != *tree.root ()) {
		abort ();
	}
	return 0;
}
