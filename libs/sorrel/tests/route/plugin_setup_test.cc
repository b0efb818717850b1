/* A plug-in the user adds is settled before it goes in: the answer to
 * the route's setup request adds it, keeps it out or puts it in the place
 * of the instrument, and the outputs and pins chosen there are what the
 * insert plays. */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kiln/tsan_lock.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session_routes.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* An instrument whose output k writes base + k + 1, so a channel tells
 * which instrument and which pin wrote it. */
class Voices : public Plugin
{
public:
	/* with no outputs, a MIDI effect */
	Voices (uint32_t outs, float base, std::set<uint32_t> possible)
		: _base (base)
		, _possible (possible)
		, _bufs (outs, nullptr)
	{
		PortInfo out;
		out.is_audio = true;
		_ports.assign (outs, out);
		_controls.assign (outs, 0.f);
	}
	std::string name () const override { return "Voices"; }
	std::string label () const override { return "voices"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 7; }
	bool has_midi_input () const override { return true; }
	std::set<uint32_t> possible_output () const override { return _possible; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t port, Sample* buf) noexcept override { _bufs[port] = buf; }
	void run (pframes_t n) noexcept override
	{
		for (size_t k = 0; k < _bufs.size (); ++k) {
			for (pframes_t i = 0; i < n && _bufs[k]; ++i) {
				_bufs[k][i] = _base + (float) k + 1.f;
			}
		}
	}

private:
	float _base;
	std::set<uint32_t> _possible;
	std::vector<Sample*> _bufs;
};

class PluginSetupTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		s = make_session ("setup");
		RouteList rl = s->routes ().new_audio_route (4, 4, nullptr, 1, "Bus");
		ASSERT_EQ (rl.size (), 1u);
		route = rl.front ();
		/* four channels, as the inserts are made for */
		while (route->n_channels () < 4) {
			ASSERT_EQ (0, route->input ()->add_port (std::string (), nullptr, DataType::AUDIO));
		}
	}
	void TearDown () override
	{
		asked.drop_connections ();
		route.reset ();
		s.reset ();
		SessionTest::TearDown ();
	}

	boost::shared_ptr<PluginInsert> voices (std::string const& name, uint32_t outs, float base,
						std::set<uint32_t> possible = { 0 })
	{
		return boost::shared_ptr<PluginInsert> (new PluginInsert (
			*s, name, [=] () { return boost::shared_ptr<Plugin> (new Voices (outs, base, possible)); }, 4));
	}

	/* what each channel holds after the insert plays a block of 1s; the
	 * process thread runs the route's inserts too, so not meanwhile */
	std::vector<float> played (PluginInsert& pi)
	{
		Kiln::TsanLock lm (engine->process_lock ());
		const pframes_t n = 64;
		std::vector<std::vector<Sample>> data (4, std::vector<Sample> (n, 1.f));
		std::vector<Sample*> ptrs;
		for (auto& d : data) {
			ptrs.push_back (d.data ());
		}
		BufferSet bs;
		bs.set (ptrs.data (), 4, n);
		pi.run (bs, 0, n);
		std::vector<float> v;
		for (auto const& d : data) {
			v.push_back (d[n - 1]);
		}
		return v;
	}

	std::vector<std::string> names () const
	{
		std::vector<std::string> v;
		for (auto const& p : route->processors ()) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (pi && !pi->is_channelstrip ()) {
				v.push_back (p->name ());
			}
		}
		return v;
	}

	std::unique_ptr<Session> s;
	boost::shared_ptr<Route> route;
	Kiln::ScopedConnectionList asked;
};

} // namespace

TEST_F (PluginSetupTest, TheAnswerAddsKeepsOutOrReplacesTheInstrument)
{
	struct Case {
		int answer;
		bool by_index; // the plug-in list's way in, else a drop's
		std::vector<std::string> want;
		bool fans; // the route is asked to fan the outputs out, once the plug-in is in
	};
	const Case cases[] = {
		{ 0, true, { "new", "old" }, false }, { 0, false, { "new", "old" }, false },
		{ 1, true, { "old" }, false },        { 1, false, { "old" }, false },
		{ -4, true, { "old" }, false },       { 5, true, { "old" }, false },
		{ 2, true, { "new" }, false },        { 2, false, { "new" }, false },
		{ 4, true, { "new", "old" }, true },  { 4, false, { "new", "old" }, true },
		{ 6, true, { "new" }, true },         { 6, false, { "new" }, true },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (std::to_string (c.answer) + (c.by_index ? " by index" : " dropped"));
		route->clear_processors (PreFader);
		route->clear_processors (PostFader);
		ASSERT_EQ (route->add_processor (voices ("old", 2, 10.f), 0), 0);
		asked.drop_connections ();
		int options = -1;
		Route::PluginSetup.connect_same_thread (
			asked,
			[&] (boost::shared_ptr<Route> r, boost::shared_ptr<PluginInsert>, Route::PluginSetupOptions o) {
				EXPECT_EQ (r, route);
				options = o;
				return c.answer;
			});
		boost::shared_ptr<PluginInsert> pi = voices ("new", 2, 20.f);
		int fanned = 0;
		route->FanOut.connect_same_thread (asked, [&] () {
			ProcessorList const pl = route->processors ();
			EXPECT_NE (std::find (pl.begin (), pl.end (), pi), pl.end ()) << "fanned out before it is in";
			++fanned;
		});
		if (c.by_index) {
			EXPECT_EQ (route->add_processor_by_index (pi, 0, nullptr, true), 0);
		} else {
			EXPECT_EQ (route->add_processors (ProcessorList (1, pi), route->processors ().front ()), 0);
		}
		EXPECT_EQ (options, Route::CanReplace | Route::MultiOut);
		EXPECT_EQ (names (), c.want);
		EXPECT_EQ (c.fans ? 1 : 0, fanned);
	}
}

TEST_F (PluginSetupTest, NothingIsAskedWhenThereIsNothingToSettle)
{
	int calls = 0;
	Route::PluginSetup.connect_same_thread (
		asked, [&] (boost::shared_ptr<Route>, boost::shared_ptr<PluginInsert>, Route::PluginSetupOptions) {
			++calls;
			return 1;
		});
	/* fixed outputs and no instrument to replace */
	EXPECT_EQ (route->add_processor_by_index (voices ("fixed", 2, 10.f, { 2 }), 0, nullptr, true), 0);
	EXPECT_EQ (calls, 0);
	EXPECT_EQ (names (), std::vector<std::string> ({ "fixed" }));
	/* an instrument now: the next one may replace it */
	EXPECT_EQ (route->add_processor_by_index (voices ("second", 2, 20.f, { 2 }), 0, nullptr, true), 0);
	EXPECT_EQ (calls, 1);
	EXPECT_EQ (names (), std::vector<std::string> ({ "fixed" }));

	/* a MIDI effect before it replaces no instrument and has no outputs to choose */
	EXPECT_EQ (route->add_processor_by_index (voices ("effect", 0, 0.f), 0, nullptr, true), 0);
	EXPECT_EQ (calls, 1);
	EXPECT_EQ (names (), std::vector<std::string> ({ "effect", "fixed" }));

	/* without a handler the plug-in goes in */
	asked.drop_connections ();
	EXPECT_EQ (route->add_processor_by_index (voices ("third", 2, 30.f), 0, nullptr, true), 0);
	EXPECT_EQ (names (), std::vector<std::string> ({ "third", "effect", "fixed" }));
}

TEST_F (PluginSetupTest, TheChosenOutputsAndCopiedPinsAreWhatPlays)
{
	boost::shared_ptr<PluginInsert> old = voices ("old", 2, 10.f);
	ASSERT_EQ (route->add_processor (old, 0), 0);
	/* the old instrument's outputs crossed over */
	ChanMapping crossed;
	crossed.set (DataType::AUDIO, 0, 1);
	crossed.set (DataType::AUDIO, 1, 0);
	old->set_output_map (0, crossed);
	ASSERT_EQ (played (*old), std::vector<float> ({ 12, 11, 1, 1 }));

	struct Case {
		bool copy;
		uint32_t preset;
		std::vector<float> want;
	};
	const Case cases[] = {
		/* the copied pins cross the new one's outputs too */
		{ true, 0, { 22, 21, 1, 1 } },
		/* a fresh layout: its own two outputs on the first two channels */
		{ false, 2, { 21, 22, 0, 0 } },
		{ false, 0, { 21, 22, 1, 1 } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (std::string (c.copy ? "copied" : "fresh") + " preset " + std::to_string (c.preset));
		asked.drop_connections ();
		Route::PluginSetup.connect_same_thread (asked, [&] (boost::shared_ptr<Route> r,
								    boost::shared_ptr<PluginInsert> pi,
								    Route::PluginSetupOptions) {
			boost::shared_ptr<PluginInsert> was = r->the_instrument ();
			pi->set_preset_out (ChanCount (DataType::AUDIO, c.preset));
			if (c.copy) {
				pi->pre_seed (was->input_streams (), was->output_streams (), was->input_map (0),
					      was->output_map (0), was->thru_map ());
			} else {
				pi->pre_seed (ChanCount (), ChanCount (), ChanMapping (), ChanMapping (),
					      ChanMapping ());
			}
			return 2;
		});
		boost::shared_ptr<PluginInsert> pi = voices ("new", 2, 20.f);
		ASSERT_EQ (route->add_processor_by_index (pi, 0, nullptr, true), 0);
		EXPECT_EQ (route->the_instrument (), pi);
		EXPECT_EQ (pi->custom_mapping (), c.copy);
		EXPECT_EQ (pi->preset_out (), c.preset);
		EXPECT_EQ (played (*pi), c.want);
		/* the next case replaces this one: it crosses over as the first did */
		pi->set_output_map (0, crossed);
	}
}
