/* How long state handling takes at session scale: a tree of routes with
   processors and many properties each is built, written to text, read
   back and copied; and messages are composed. */

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <kiln/compose.h>
#include <kiln/xml++.h>

namespace {

/* routes × (one route node with 20 properties and 8 processor children) */
XMLNode*
make_session (int routes)
{
	// Handed over as a raw pointer; the caller has to give it an owner. With 256 routes the tree
	// has 2048 processors and 2306 nodes in all.
	XMLNode* root = new XMLNode ("Session");
	root->set_property ("version", 7000);
	XMLNode* rl = root->add_child ("Routes");
	for (int r = 0; r < routes; ++r) {
		XMLNode* route = rl->add_child ("Route");
		for (int p = 0; p < 20; ++p) {
			// The values are fractional and differ between routes: property 3 of route 2 is 3.002.
			route->set_property (string_compose ("property-%1", p), r * 0.001 + p);
		}
		for (int c = 0; c < 8; ++c) {
			XMLNode* proc = route->add_child ("Processor");
			proc->set_property ("id", Kiln::ID ());
			proc->set_property ("name", string_compose ("proc %1/%2", r, c));
			proc->set_property ("active", true);
		}
	}
	return root;
}

void
BM_XmlWriteBuffer (benchmark::State& state)
{
	XMLTree t;
	t.set_root (make_session (state.range (0)));
	size_t bytes = 0;
	for (auto _ : state) {
		std::string s = t.write_buffer ();
		// The tree does not change between passes, so the last size times the iterations gives the
		// total bytes.
		bytes = s.size ();
		benchmark::DoNotOptimize (s);
	}
	state.SetBytesProcessed (int64_t (state.iterations ()) * bytes);
}
BENCHMARK (BM_XmlWriteBuffer)->Arg (256)->Unit (benchmark::kMillisecond);

void
BM_XmlReadBuffer (benchmark::State& state)
{
	XMLTree t;
	t.set_root (make_session (state.range (0)));
	// Written once outside the loop, so that only reading is timed.
	std::string const text = t.write_buffer ();
	for (auto _ : state) {
		// A new tree for each pass; its construction and destruction are part of the time.
		XMLTree r;
		bool ok = r.read_buffer (text);
		benchmark::DoNotOptimize (ok);
	}
	state.SetBytesProcessed (int64_t (state.iterations ()) * text.size ());
}
BENCHMARK (BM_XmlReadBuffer)->Arg (256)->Unit (benchmark::kMillisecond);

void
BM_XmlDeepCopy (benchmark::State& state)
{
	std::unique_ptr<XMLNode> root (make_session (state.range (0)));
	for (auto _ : state) {
		// The copy dies at the end of each pass, so the figure covers freeing the nodes as well as
		// copying them.
		XMLNode copy (*root);
		benchmark::DoNotOptimize (copy);
	}
}
BENCHMARK (BM_XmlDeepCopy)->Arg (256)->Unit (benchmark::kMillisecond);

void
BM_StringCompose (benchmark::State& state)
{
	std::string const name = "Audio 12";
	for (auto _ : state) {
		// Placeholders go by number, not position: %3 comes first in the text but takes the last
		// argument, giving "Exporting 'Audio 12' (timespan 2 of 5)".
		std::string s = string_compose ("Exporting '%3' (timespan %1 of %2)", 2, 5, name);
		benchmark::DoNotOptimize (s);
	}
}
BENCHMARK (BM_StringCompose);

} // namespace

BENCHMARK_MAIN ();
