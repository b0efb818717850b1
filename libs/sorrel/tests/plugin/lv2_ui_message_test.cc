/* Atom messages between an LV2 plug-in and its editor, with the tests'
 * echo plug-in: what the editor writes reaches the addressed input at the
 * next run, what the plug-in answers comes back once the editor asked for
 * it, more than a block holds arrives over the next blocks in order, and
 * a write the plug-in could not read safely is refused. */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include "sorrel/lv2_plugin.h"

using namespace SORREL;

namespace {

const char* const echo_uri = "urn:martenzeta:test:echo";

/* an atom:Int, or a chunk of n bytes filled with its index */
std::vector<uint8_t>
int_atom (int32_t v)
{
	LV2_Atom_Int a { { sizeof (int32_t), LV2Plugin::urid (LV2_ATOM__Int) }, v };
	std::vector<uint8_t> b (sizeof (a));
	memcpy (b.data (), &a, sizeof (a));
	return b;
}

std::vector<uint8_t>
chunk_atom (uint32_t n, uint8_t fill)
{
	std::vector<uint8_t> b (sizeof (LV2_Atom) + n, fill);
	LV2_Atom a { n, LV2Plugin::urid (LV2_ATOM__Chunk) };
	memcpy (b.data (), &a, sizeof (a));
	return b;
}

struct Heard {
	uint32_t port, format;
	std::vector<uint8_t> atom;
};

void
hear (void* controller, uint32_t port, uint32_t size, uint32_t format, void const* buffer)
{
	uint8_t const* b = static_cast<uint8_t const*> (buffer);
	static_cast<std::vector<Heard>*> (controller)->push_back ({ port, format, std::vector<uint8_t> (b, b + size) });
}

struct Echo {
	LV2Plugin p { echo_uri, 48000 };
	std::vector<float> in = std::vector<float> (64, 0.f), out = std::vector<float> (64, 0.f);
	std::vector<Heard> heard;
	Echo ()
	{
		p.connect_audio (2, in.data ());
		p.connect_audio (3, out.data ());
	}
	void run () { p.run (64); }
	std::vector<Heard>& take ()
	{
		heard.clear ();
		p.emit_to_ui (&heard, hear);
		return heard;
	}
	bool write (std::vector<uint8_t> const& a, uint32_t port = 0)
	{
		return p.write_from_ui (port, LV2Plugin::urid (LV2_ATOM__eventTransfer), (uint32_t) a.size (),
					a.data ());
	}
};

} // namespace

TEST (LV2UIMessages, AMessageFromTheEditorComesBackFromThePluginOnceAskedFor)
{
	Echo e;
	EXPECT_TRUE (e.p.has_message_output ());
	/* not asked for: the plug-in's answer is not kept */
	ASSERT_TRUE (e.write (int_atom (7)));
	e.run ();
	EXPECT_TRUE (e.take ().empty ());

	e.p.enable_ui_emission ();
	ASSERT_TRUE (e.write (int_atom (42)));
	ASSERT_TRUE (e.write (int_atom (43)));
	e.run ();
	std::vector<Heard> const& h = e.take ();
	ASSERT_EQ (2u, h.size ());
	for (size_t i = 0; i < 2; ++i) {
		EXPECT_EQ (1u, h[i].port) << "the notify output";
		EXPECT_EQ (LV2Plugin::urid (LV2_ATOM__eventTransfer), h[i].format);
		EXPECT_EQ (int_atom (42 + (int) i), h[i].atom);
	}
	/* each message once */
	e.run ();
	EXPECT_TRUE (e.take ().empty ());
}

TEST (LV2UIMessages, MoreThanABlockHoldsArrivesOverTheNextBlocksInOrder)
{
	Echo e;
	e.p.enable_ui_emission ();
	const int n = 20; // about seven of them fill a block's sequence
	for (int i = 0; i < n; ++i) {
		ASSERT_TRUE (e.write (chunk_atom (1000, (uint8_t) i))) << i;
	}
	std::vector<Heard> all;
	for (int b = 0; b < 10 && (int) all.size () < n; ++b) {
		e.run ();
		std::vector<Heard> const& h = e.take ();
		EXPECT_LT (h.size (), (size_t) n) << "one block cannot hold them all";
		all.insert (all.end (), h.begin (), h.end ());
	}
	ASSERT_EQ ((size_t) n, all.size ());
	for (int i = 0; i < n; ++i) {
		EXPECT_EQ (chunk_atom (1000, (uint8_t) i), all[i].atom) << i;
	}
}

TEST (LV2UIMessages, AWriteThePluginCouldNotReadSafelyIsRefused)
{
	Echo e;
	e.p.enable_ui_emission ();
	std::vector<uint8_t> const ok = int_atom (5);
	std::vector<uint8_t> lying = ok; // its header claims more than was handed over
	reinterpret_cast<LV2_Atom*> (lying.data ())->size = 64;
	uint32_t const transfer = LV2Plugin::urid (LV2_ATOM__eventTransfer);
	struct Case {
		char const* why;
		uint32_t port, protocol, size;
		void const* body;
	} const cases[] = {
		{ "a protocol other than event transfer", 0, LV2Plugin::urid (LV2_ATOM__atomTransfer),
		  (uint32_t) ok.size (), ok.data () },
		{ "the atom output", 1, transfer, (uint32_t) ok.size (), ok.data () },
		{ "an audio port", 2, transfer, (uint32_t) ok.size (), ok.data () },
		{ "no such port", 4, transfer, (uint32_t) ok.size (), ok.data () },
		{ "no body", 0, transfer, (uint32_t) ok.size (), nullptr },
		{ "shorter than an atom's header", 0, transfer, 4, ok.data () },
		{ "an atom larger than its buffer", 0, transfer, (uint32_t) lying.size (), lying.data () },
	};
	for (Case const& c : cases) {
		EXPECT_FALSE (e.p.write_from_ui (c.port, c.protocol, c.size, c.body)) << c.why;
	}
	std::vector<uint8_t> const huge = chunk_atom (8192, 1);
	EXPECT_FALSE (e.write (huge)) << "more than an atom port holds";
	e.run ();
	EXPECT_TRUE (e.take ().empty ());
	/* and the way stays open for what is sound */
	ASSERT_TRUE (e.write (ok));
	e.run ();
	ASSERT_EQ (1u, e.take ().size ());
}
