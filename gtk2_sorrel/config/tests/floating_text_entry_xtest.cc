/*
 * Drives the pop-up text entry with real key presses and clicks sent by xdo, over a host window
 * whose button counts the presses that reach it. Each test opens an entry through the fixture,
 * acts on it, lets the main loop settle, then looks at what was recorded. The entry deletes itself
 * once the edit ends, so the outcome is kept in the fixture: the emitted text and direction, and a
 * flag set by the destroy callback.
 */
#include "tests/gtk_fixture.h"
#include "tests/pointer.h"

#include <gtkmm.h>

#include "config/floating_text_entry.h"

namespace {

struct Result {
	int calls = 0;
	std::string text;
	// 99 is no real direction, so a signal that never came cannot pass for the 0 that Return
	// gives.
	int direction = 99;
};

/* a window with a button beside which the pop-up opens */
struct Host : public Gtk::Window {
	Gtk::Button button;
	int clicks = 0;
	Host ()
		: button ("under")
	{
		set_default_size (300, 200);
		add (button);
		move (0, 0);
		button.signal_button_press_event ().connect (
			[this] (GdkEventButton*) {
				++clicks;
				// False lets the press go on to the button's own handling; the handler is
				// connected ahead of that, so it sees the press first.
				return false;
			},
			false);
		show_all ();
	}
};

class FloatingTextEntryTest : public GtkTest
{
protected:
	Host* host = 0;
	FloatingTextEntry* fte = 0;
	Result r;
	bool deleted = false;

	void SetUp () override
	{
		host = new Host;
		settle (10);
	}
	void TearDown () override
	{
		delete host;
		settle ();
	}

	// End the previous entry before calling this again, as fte is simply overwritten. After the
	// edit ends fte dangles: check deleted and r instead.
	void open (std::string const& text, Gtk::Window* parent = 0)
	{
		fte = new FloatingTextEntry (parent ? parent : host, text);
		fte->edit_finished.connect ([this] (std::string t, int d) {
			++r.calls;
			r.text = t;
			r.direction = d;
		});
		deleted = false;
		fte->add_destroy_notify_callback (&deleted, [] (void* d) -> void* {
			*(bool*) d = true;
			return 0;
		});
		fte->move (500, 500);
		fte->present ();
		settle (10);
		// The pop-up stands at 500,500, so this rests the pointer just inside it and a later plain
		// click lands in the entry.
		xdo ({ "mousemove", "520", "510" });
		settle ();
	}

	void key (char const* k)
	{
		xdo ({ "key", k });
		settle (5);
	}
};

} // namespace

TEST_F (FloatingTextEntryTest, ReturnTabAndShiftTab)
{
	struct {
		char const* key;
		bool type;
		int direction;
		char const* why;
	} const rows[] = {
		{ "Return", false, 0, "unchanged text still emitted" },
		{ "Return", true, 0, "renamed" },
		{ "Tab", false, 1, "next item" },
		{ "shift+Tab", false, -1, "Shift let go before Tab" },
	};
	for (auto const& row : rows) {
		// Each row counts from zero, or the second row would already see two calls.
		r = Result ();
		open ("track 1");
		if (row.type) {
			xdo ({ "type", "--delay", "20", "renamed" });
			settle (5);
		}
		key (row.key);
		EXPECT_EQ (1, r.calls) << row.key;
		EXPECT_EQ (row.type ? "renamed" : "track 1", r.text) << row.key;
		EXPECT_EQ (row.direction, r.direction) << row.key << ": " << row.why;
		settle (5);
		EXPECT_TRUE (deleted) << "deleted when idle";
	}
}

TEST_F (FloatingTextEntryTest, EscapeAndHidingCancel)
{
	open ("name");
	xdo ({ "type", "--delay", "20", "xyz" });
	key ("Escape");
	EXPECT_EQ (0, r.calls);
	EXPECT_TRUE (deleted);

	open ("");
	fte->hide ();
	settle (5);
	EXPECT_EQ (0, r.calls) << "hidden from outside: nothing emitted";
	EXPECT_TRUE (deleted);
}

TEST_F (FloatingTextEntryTest, ClicksInsideKeepTheEditOutsideEndIt)
{
	open ("abc");
	xdo ({ "click", "1" });
	settle (5);
	EXPECT_EQ (0, r.calls) << "a click inside belongs to the edit";
	EXPECT_FALSE (deleted);

	int bx, by;
	ASSERT_TRUE (centre_of (host->button, bx, by));
	std::string const x = std::to_string (bx);
	std::string const y = std::to_string (by);

	/* unchanged text: a click outside cancels, and the click still lands */
	xdo ({ "mousemove", x, y });
	xdo ({ "click", "1" });
	settle (10);
	EXPECT_EQ (0, r.calls);
	EXPECT_TRUE (deleted);
	EXPECT_EQ (1, host->clicks);

	open ("abc");
	xdo ({ "type", "--delay", "20", "d" });
	settle (5);
	xdo ({ "mousemove", x, y });
	xdo ({ "click", "1" });
	settle (10);
	EXPECT_EQ (1, r.calls);
	EXPECT_EQ (0, r.direction);
	EXPECT_TRUE (deleted);
	// The same host serves both halves, so this is the first click plus this one.
	EXPECT_EQ (2, host->clicks);
}
