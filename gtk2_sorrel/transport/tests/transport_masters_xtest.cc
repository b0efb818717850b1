/* The transport masters window in a real window: its table follows the
 * manager's list, a click on a Use button makes that master the one the
 * session follows, removal waits for the manager; the add dialog's kinds
 * and Enter; the Timestamp column's age texts. */
#include <gtest/gtest.h>

#include <glibmm/miscutils.h>

#include "sorrel/audioengine.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"
#include "sorrel/transport_master.h"

#include "tests/dummy_session.h"
#include "tests/pointer.h"
#include "tests/ui_fixture.h"
#include "transport/audio_clock.h"
#include "transport/transport_masters_window.h"

using namespace SORREL;

namespace {

class TransportMastersTest : public DummySessionTest<UITest>
{
protected:
	static void SetUpTestSuite ()
	{
		/* the manager's signals reach the window through the GUI loop */
		UITest::SetUpTestSuite ();
		ASSERT_NO_FATAL_FAILURE (start_session ("tmasters"));
	}

	static void TearDownTestSuite ()
	{
		TransportMasterManager::instance ().reset ();
		end_session ();
	}

	void TearDown () override
	{
		TransportMasterManager::instance ().reset ();
		pump_rounds ();
	}

	static void click (Gtk::Widget& w)
	{
		int x, y;
		ASSERT_TRUE (centre_of (w, x, y));
		xdo_step ("mousemove " + std::to_string (x) + " " + std::to_string (y));
		xdo_step ("click 1");
	}
};

TEST_F (TransportMastersTest, TheTableFollowsTheManagerAndUsePicksTheMaster)
{
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	TransportMastersWindow win;
	win.set_session (session);
	TransportMastersWidget& w = win.widget ();
	ASSERT_EQ (w.rows.size (), 1u) << "the engine's own master";
	EXPECT_EQ (w.table.property_n_rows (), 2u);
	EXPECT_EQ (w.table.property_n_columns (), 14u);

	ASSERT_EQ (tmm.add (LTC, "Tape"), 0);
	ASSERT_EQ (tmm.add (MIDIClock, "Drums"), 0);
	ASSERT_TRUE (until ([&] { return w.rows.size () == 3; }));
	EXPECT_EQ (w.table.property_n_rows (), 4u);
	TransportMastersWidget::Row* engine_row = w.rows[0];
	TransportMastersWidget::Row* tape = w.rows[1];
	TransportMastersWidget::Row* drums = w.rows[2];
	EXPECT_EQ (tape->name_field.get_text (), "Tape");
	EXPECT_EQ (tape->type_field.get_text (), "LTC");
	EXPECT_TRUE (engine_row->use_button.get_active ());

	/* as the Window menu shows it */
	win.show_all ();
	ASSERT_TRUE (until ([&] { return win.get_mapped (); }));
	/* the columns a master has, and the Data Source list only with a port */
	EXPECT_EQ (engine_row->remove_button.get_parent (), nullptr);
	EXPECT_EQ (engine_row->sync_button.get_parent (), nullptr);
	EXPECT_FALSE (engine_row->port_combo.get_visible ());
	EXPECT_NE (tape->sync_button.get_parent (), nullptr);
	EXPECT_NE (tape->remove_button.get_parent (), nullptr);
	EXPECT_TRUE (tape->port_combo.get_visible ());
	EXPECT_EQ (drums->fr2997_button.get_parent (), nullptr);
	EXPECT_EQ (tape->port_combo.get_active_row_number (), 0) << "Disconnected";

	click (tape->use_button);
	ASSERT_TRUE (until ([&] { return tmm.current () && tmm.current ()->name () == "Tape"; }));
	EXPECT_TRUE (session->config.get_external_sync ());
	EXPECT_TRUE (tape->use_button.get_active ());
	EXPECT_FALSE (engine_row->use_button.get_active ());

	/* back to the engine's own: the session stops following */
	click (engine_row->use_button);
	ASSERT_TRUE (until ([&] { return tmm.current () && tmm.current ()->type () == Engine; }));
	EXPECT_FALSE (session->config.get_external_sync ());

	/* an option set in the table reaches the master */
	auto tc = boost::dynamic_pointer_cast<TimecodeTransportMaster> (tmm.master_by_name ("Tape"));
	ASSERT_TRUE (tc);
	ASSERT_FALSE (tc->fr2997 ());
	click (tape->fr2997_button);
	ASSERT_TRUE (until ([&] { return tc && tc->fr2997 (); }));

	/* removal happens once the click is handled, and the table follows */
	click (drums->remove_button);
	ASSERT_TRUE (until ([&] { return w.rows.size () == 2; }));
	EXPECT_FALSE (tmm.master_by_name ("Drums"));
	EXPECT_EQ (w.table.property_n_rows (), 3u);
	win.hide ();
}

TEST_F (TransportMastersTest, TheAddDialogGivesTheKindAndAcceptsOnEnter)
{
	TransportMastersWidget::AddTransportMasterDialog d;
	EXPECT_EQ (d.get_name (), "");
	EXPECT_EQ (d.get_type (), LTC);
	struct Case {
		char const* text;
		SyncSource want;
	} const cases[] = { { "MTC", MTC }, { "MIDI Clock", MIDIClock }, { "LTC", LTC } };
	for (Case const& c : cases) {
		d.type_combo.set_active_text (c.text);
		EXPECT_EQ (d.get_type (), c.want) << c.text;
		EXPECT_EQ ((int) d.get_type (), (int) c.want) << c.text;
	}
	d.name_entry.set_text ("Sync box");
	Glib::signal_idle ().connect ([&d] () {
		d.name_entry.activate ();
		return false;
	});
	EXPECT_EQ (d.run (), Gtk::RESPONSE_ACCEPT);
	EXPECT_EQ (d.get_name (), "Sync box");
}

/* the clock's left info names the source the transport follows */
TEST_F (TransportMastersTest, TheClockShowsTheSyncSource)
{
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	AudioClock clock ("sync", true, "", false, false, false, true, false);
	clock.set_session (session);
	clock.set_mode (AudioClock::Timecode);
	clock.set (0, true);
	EXPECT_EQ (clock.left_info_text (), "INT/Engine");

	ASSERT_EQ (tmm.add (MIDIClock, "Drums"), 0);
	ASSERT_EQ (tmm.add (LTC, "Tape"), 0);
	session->transport ().request_sync_source (tmm.master_by_name ("Drums"));
	clock.set (0, true);
	EXPECT_EQ (clock.left_info_text (), "M-Clk");
	EXPECT_NE (clock.right_info_text (), "") << "the delta";

	session->transport ().request_sync_source (tmm.master_by_name ("Tape"));
	session->config.set_timecode_format (Timecode::timecode_30);
	clock.set (0, true);
	std::string const left = clock.left_info_text ();
	EXPECT_EQ (left.substr (0, 1), "L");
	EXPECT_NE (left.find ("#ff3333"), std::string::npos) << "25 fps heard, 30 configured: " << left;
	session->config.set_timecode_format (Timecode::timecode_25);
	clock.set (0, true);
	EXPECT_NE (clock.left_info_text ().find ("#66ff66"), std::string::npos) << clock.left_info_text ();

	/* external sync off: the session's own transport again */
	session->config.set_external_sync (false);
	clock.set (0, true);
	EXPECT_EQ (clock.left_info_text (), "INT/LTC");
}

TEST (TransportMastersAge, TimestampTexts)
{
	struct Case {
		SORREL::samplepos_t ago;
		char const* want;
	} const cases[] = {
		{ -2500, "-0.250s" }, { -9996, "-1.000s" },  { -10000, "-1s" },    { -15000, "-2s" },
		{ -39990, "-4s" },    { -40000, ">4s ago" }, { 40000, ">4s ago" }, { 0, "0.000s" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (TransportMastersWidget::age_text (100000 + c.ago, 100000, 10000.f), c.want) << c.ago;
	}
}

} // namespace
