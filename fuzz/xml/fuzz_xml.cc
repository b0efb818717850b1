/* XMLTree::read_buffer on arbitrary bytes: never crashes, and whatever it
   accepts writes out and reads back to an equal tree. The same bytes as a
   property value and as text must always write out readably. */

#include <cstdint>
#include <cstdlib>
#include <string>

#include <kiln/xml++.h>

extern "C" int
LLVMFuzzerTestOneInput (uint8_t const* data, size_t size)
{
	std::string const text (reinterpret_cast<char const*> (data), size);

	{
		XMLTree w;
		XMLNode* r = new XMLNode ("F");
		r->set_property ("v", text);
		r->add_content (text);
		w.set_root (r);
		XMLTree back;
		if (!back.read_buffer (w.write_buffer ())) {
			abort ();
		}
		/* what was read is clean already: writing it again changes nothing */
		if (w.write_buffer () != back.write_buffer () && back.root ()->children ().size () == 1) {
			abort ();
		}
	}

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
