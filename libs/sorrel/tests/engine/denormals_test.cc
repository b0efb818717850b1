/* The "denormal-model" setting reaches the process thread: its control
 * word follows the setting while the engine runs, and a denormal result
 * is flushed there when the setting asks for it. */
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "sorrel/audio_track.h"
#include "sorrel/denormals.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session_routes.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* what the process thread's floating-point state was at its last run */
class CsrProbe : public Processor
{
public:
	explicit CsrProbe (Session& s)
		: Processor (s, "csr probe")
	{
	}
	void run (BufferSet&, samplepos_t, pframes_t) noexcept override
	{
		volatile float tiny = 1e-38f;
		volatile float product = tiny * 0.001f;
		_flushed.store (product == 0.f, std::memory_order_relaxed);
		_csr.store (_mm_getcsr (), std::memory_order_relaxed);
		_thread.store (std::hash<std::thread::id> () (std::this_thread::get_id ()), std::memory_order_relaxed);
		_runs.fetch_add (1, std::memory_order_release);
	}
	std::atomic<unsigned> _csr { 0 };
	std::atomic<bool> _flushed { false };
	std::atomic<size_t> _thread { 0 };
	std::atomic<int> _runs { 0 };
};

} // namespace

TEST_F (SessionTest, TheProcessThreadFollowsTheDenormalModel)
{
	struct KeepModel {
		DenormalModel const was = Config->get_denormal_model ();
		~KeepModel () { Config->set_denormal_model (was); }
	} const keep;
	auto s = make_session ("denormals");
	boost::shared_ptr<CsrProbe> probe (new CsrProbe (*s));
	ASSERT_EQ (s->routes ().master_out ()->add_processor (probe, 0), 0);
	struct Case {
		DenormalModel model;
		bool ftz, daz;
	} const cases[] = {
		{ DenormalFTZDAZ, true, true }, { DenormalNone, false, false }, { DenormalFTZ, true, false },
		{ DenormalDAZ, false, true },   { DenormalFTZDAZ, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE ((int) c.model);
		Config->set_denormal_model (c.model);
		/* a run that began after the change */
		const int from = probe->_runs.load (std::memory_order_acquire);
		ASSERT_TRUE (eventually ([&] { return probe->_runs.load (std::memory_order_acquire) > from + 1; }));
		const unsigned csr = probe->_csr.load (std::memory_order_relaxed);
		EXPECT_EQ (c.ftz, (csr & 0x8000) != 0);
		EXPECT_EQ (c.daz, (csr & 0x0040) != 0);
		EXPECT_EQ (c.ftz || c.daz, probe->_flushed.load (std::memory_order_relaxed));
		EXPECT_NE (std::hash<std::thread::id> () (std::this_thread::get_id ()), probe->_thread.load ())
			<< "run in the engine's own thread";
	}
	s->routes ().master_out ()->remove_processor (probe);
}

/* a thread of the engine's own (a worker) takes the setting by calling in */
TEST (Denormals, AThreadThatCallsInTakesTheSetting)
{
	const DenormalModel saved = denormal_model ();
	for (DenormalModel m : { DenormalNone, DenormalFTZ, DenormalDAZ, DenormalFTZDAZ, DenormalNone }) {
		set_denormal_model (m);
		unsigned csr = 0;
		std::thread t ([&csr] {
			apply_denormal_model ();
			csr = _mm_getcsr ();
		});
		t.join ();
		EXPECT_EQ (m == DenormalFTZ || m == DenormalFTZDAZ, (csr & 0x8000) != 0) << (int) m;
		EXPECT_EQ (m == DenormalDAZ || m == DenormalFTZDAZ, (csr & 0x0040) != 0) << (int) m;
	}
	set_denormal_model (saved);
}
#endif

/* "denormal-protection" adds its DC bias to what every route (a track, a
 * bus) processes, and only while it is on. */
TEST_F (SessionTest, DenormalProtectionBiasesWhatEveryRouteProcesses)
{
	struct Keep {
		bool const was = Config->get_denormal_protection ();
		~Keep () { Config->set_denormal_protection (was); }
	} const keep;
	auto s = make_session ("dc-bias");
	boost::shared_ptr<AudioTrack> t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Empty").front ();
	boost::shared_ptr<Route> b = s->routes ().new_audio_route (2, 2, nullptr, 1, "Unfed").front ();
	std::vector<boost::shared_ptr<Route>> routes { t, b };
	std::vector<boost::shared_ptr<Tap>> taps;
	for (auto const& r : routes) {
		taps.emplace_back (new Tap (*s, 2048, true));
		ASSERT_EQ (0, r->add_processor (taps.back (), 0));
	}
	for (bool on : { false, true, false }) {
		SCOPED_TRACE (on ? "on" : "off");
		Config->set_denormal_protection (on);
		for (auto const& tap : taps) {
			tap->clear ();
		}
		render_from_reset (*s, 2048);
		for (size_t n = 0; n < taps.size (); ++n) {
			std::vector<float> const got = taps[n]->got ();
			ASSERT_EQ (2048u, got.size ()) << routes[n]->name ();
			/* silence in, the bias alone out of the input stage */
			for (float v : got) {
				ASSERT_EQ (on ? dc_bias : 0.f, v) << routes[n]->name ();
			}
		}
	}
}
