/*
 * Checks the two dialogs that ask the user something: one for a line of text, one for a choice
 * among labelled buttons. The text dialog is shown and driven directly through its entry, while
 * the choice blocks in run() and is answered from an idle callback.
 */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/choice.h"
#include "controls/prompter.h"

using namespace SorrelWidgets;

TEST (Prompter, AcceptFollowsTheTextAndReturnAnswersWithIt)
{
	init_toolkit ();

	Prompter p (false);
	p.set_prompt ("Name:");
	p.add_button ("Rename", Gtk::RESPONSE_ACCEPT);
	p.set_initial_text ("old");
	// Starts insensitive, so the first step proves that a text change enables the button.
	p.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	int answered = 0;
	p.signal_response ().connect ([&] (int r) { answered = r; });
	p.show ();
	pump_rounds ();

	struct Step {
		const char* text;
		bool accept_sensitive;
		int on_return; /* the response Return in the entry gives */
	};
	// The empty step sits between two accepted ones to show that the button goes off and comes
	// back.
	Step const steps[] = {
		{ "  new name ", true, Gtk::RESPONSE_ACCEPT },
		{ "", false, Gtk::RESPONSE_CANCEL },
		{ "x", true, Gtk::RESPONSE_ACCEPT },
	};
	for (Step const& s : steps) {
		p.entry ().set_text (s.text);
		Gtk::Widget* accept = p.get_widget_for_response (Gtk::RESPONSE_ACCEPT);
		ASSERT_TRUE (accept);
		EXPECT_EQ (s.accept_sensitive, accept->is_sensitive ()) << "'" << s.text << "'";
		// Cleared each time, or an answer left from an earlier step could pass for this one.
		answered = 0;
		p.entry ().activate ();
		EXPECT_EQ (s.on_return, answered) << "'" << s.text << "'";
	}

	std::string r;
	p.entry ().set_text ("  two words \t");
	// Trims by default, at the ends only: the space between the words stays. Passing false gives
	// the raw text.
	p.get_result (r);
	EXPECT_EQ ("two words", r);
	p.get_result (r, false);
	EXPECT_EQ ("  two words \t", r);
	p.entry ().set_text (" \t ");
	p.get_result (r);
	EXPECT_EQ ("", r);
}

TEST (Choice, RunGivesTheIndexOfTheAnswerPressed)
{
	init_toolkit ();
	// -1 stands for closing the dialog; 0 is tried because it is a real answer and must differ
	// from that.
	for (int pick : { 0, 2, -1 }) {
		Choice c ("Remove", "Really?", { "No", "Maybe", "Yes" });
		EXPECT_EQ ("Really?", c.prompt ());
		// Queued before run(), whose own main loop then calls it. The captured references stay
		// valid because run() returns within the same iteration.
		Glib::signal_idle ().connect_once ([&] () {
			if (pick < 0) {
				c.response (Gtk::RESPONSE_DELETE_EVENT);
				return;
			}
			const char* const labels[] = { "No", "Maybe", "Yes" };
			std::vector<Gtk::Widget*> b = c.get_action_area ()->get_children ();
			ASSERT_EQ (3u, b.size ());
			for (Gtk::Widget* w : b) {
				// Found by label, so the test does not rely on the order of buttons in the action
				// area.
				if (static_cast<Gtk::Button*> (w)->get_label () == labels[pick]) {
					static_cast<Gtk::Button*> (w)->clicked ();
				}
			}
		});
		const int r = c.run ();
		if (pick < 0) {
			EXPECT_LT (r, 0) << "closed: no answer";
		} else {
			EXPECT_EQ (pick, r);
		}
	}
}
