/* The time-stretch and pitch-shift dialog. */
#include "editing_dialogs/time_fx_dialog.h"

#include <cmath>

#include <gtkmm/alignment.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "kiln/sgettext.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "transport/audio_clock.h"

using namespace SORREL;

// Builds one of two layouts, chosen by pitching: three spin buttons summed into a pitch shift, or
// a clock and a percentage kept in step for a stretch. The adjustments for both modes are
// constructed either way, but only a stretch creates the clock, so _length_clock stays null when
// pitching.
TimeFXDialog::TimeFXDialog (Session* session, std::vector<std::string> const& contents, int current, bool pitching,
			    samplecnt_t old_length, samplecnt_t new_length, samplepos_t position)
	: SorrelDialog ("time fx dialog", false, false)
	, _pitching (pitching)
	, _source_length (old_length)
	, _position (position)
	, _contents_label (_ ("Contents"))
	, _min_distortion_button (_ ("Minimize time distortion"))
	, _keep_formants_button (_ ("Preserve Formants"))
	, _octave_adjustment (0.0, -4.0, 4.0, 1, 2.0)
	, _semitone_adjustment (0.0, -12.0, 12.0, 1.0, 4.0)
	, _cent_adjustment (0.0, -499.0, 500.0, 5.0, 15.0)
	, _percent_adjustment (100.0, -1000.0, 1000.0, 1.0, 10.0)
	, _octave_spinner (_octave_adjustment, 0.0, 0)
	, _semitone_spinner (_semitone_adjustment, 0.0, 0)
	, _cent_spinner (_cent_adjustment, 0.0, 0)
	, _percent_spinner (_percent_adjustment, 1.0, 3)
{
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (false);
	set_name ("TimeFXDialog");
	set_title (pitching ? _ ("Pitch Shift Audio") : _ ("Time Stretch Audio"));
	// The initialiser gave the spinner no decimals; one digit lets fractions of a cent show.
	_cent_spinner.set_digits (1);

	_abort_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);

	get_vbox ()->set_spacing (4);
	Gtk::VBox* outer = Gtk::manage (new Gtk::VBox (false, 18));
	outer->set_border_width (5);
	_options_box.set_spacing (6);
	Gtk::Label* heading = Gtk::manage (new Gtk::Label);
	heading->set_markup (_ ("<b>Options</b>"));
	heading->set_alignment (0, 0.5);
	_options_box.pack_start (*heading, false, false);

	if (pitching) {
		Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 3, false));
		t->set_row_spacings (6);
		t->set_col_spacing (1, 6);
		Gtk::Label* indent = Gtk::manage (new Gtk::Label);
		indent->set_padding (8, 0);
		t->attach (*indent, 0, 1, 0, 4, Gtk::FILL, Gtk::FILL);
		// N_ only marks these strings for extraction; the lookup of the translation happens in the
		// loop, when the labels are made.
		struct Row {
			char const* label;
			Gtk::SpinButton* spinner;
		} const rows[] = {
			{ N_ ("Octaves:"), &_octave_spinner },
			{ N_ ("Semitones:"), &_semitone_spinner },
			{ N_ ("Cents:"), &_cent_spinner },
		};
		for (int r = 0; r < 3; ++r) {
			Gtk::Label* l = Gtk::manage (new Gtk::Label (_ (rows[r].label)));
			l->set_alignment (0, 0.5);
			t->attach (*l, 1, 2, r, r + 1, Gtk::FILL, Gtk::EXPAND);
			t->attach (*rows[r].spinner, 2, 3, r, r + 1, Gtk::FILL, Gtk::AttachOptions (0));
			rows[r].spinner->set_activates_default (true);
		}
		t->attach (_keep_formants_button, 1, 3, 3, 4, Gtk::FILL, Gtk::EXPAND);
		add_button (Kiln::sgettext (GETTEXT_PACKAGE, "Time|Shift"), Gtk::RESPONSE_ACCEPT);
		_options_box.pack_start (*t, false, true);
	} else {
		Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 2, false));
		t->set_row_spacings (6);
		t->set_col_spacings (12);
		// The dialog owns the clock through _owned_clock rather than handing it to Gtk::manage;
		// _length_clock is a plain pointer to the same object.
		_owned_clock.reset (new AudioClock ("stretch", true, "stretch", true, false, true, false, true));
		_length_clock = _owned_clock.get ();
		_length_clock->set_session (session);
		_length_clock->set (new_length, true);
		/* before the switch to bars and beats, whose redisplay counts from it */
		_length_clock->set_bbt_reference (position);
		_length_clock->set_mode (AudioClock::BBT, false);
		Gtk::Alignment* clock_align = Gtk::manage (new Gtk::Alignment (0.0, 0.5, 0.0, 1.0));
		clock_align->add (*_length_clock);
		// A new length of 72000 samples against an old one of 48000 gives 150 percent. An old
		// length of zero gives 0 instead of a division by zero.
		_percent_adjustment.set_value (old_length ? (double) new_length / (double) old_length * 100.0 : 0.0);
		for (std::string const& c : contents) {
			_contents_selector.append_text (c);
		}
		// An index outside the list leaves nothing selected, and contents() then returns an empty
		// string.
		if (current >= 0 && current < (int) contents.size ()) {
			_contents_selector.set_active (current);
		}
		Gtk::Label* dl = Gtk::manage (new Gtk::Label (_ ("Duration")));
		Gtk::Label* pl = Gtk::manage (new Gtk::Label (_ ("Percent")));
		t->attach (*dl, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
		t->attach (*clock_align, 1, 2, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
		t->attach (*pl, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
		t->attach (_percent_spinner, 1, 2, 1, 2, Gtk::FILL, Gtk::FILL);
		t->attach (_contents_label, 0, 1, 2, 3, Gtk::FILL, Gtk::EXPAND);
		t->attach (_contents_selector, 1, 2, 2, 3, Gtk::FILL, Gtk::AttachOptions (0));
		t->attach (_min_distortion_button, 0, 2, 3, 4, Gtk::FILL, Gtk::EXPAND);
		/* only now, so that the initial values raise no coupling */
		_length_clock->ValueEdited.connect (sigc::mem_fun (*this, &TimeFXDialog::duration_clock_changed));
		_percent_adjustment.signal_value_changed ().connect (
			sigc::mem_fun (*this, &TimeFXDialog::duration_adjustment_changed));
		add_button (_ ("Stretch/Shrink"), Gtk::RESPONSE_ACCEPT);
		_options_box.pack_start (*t, false, true);
	}

	// The accept button must already exist here, since GTK looks for a button with this response.
	// In the pitch layout, Enter in a spinner then accepts the dialog, because those spinners
	// activate the default.
	set_default_response (Gtk::RESPONSE_ACCEPT);
	Gtk::VBox* progress_box = Gtk::manage (new Gtk::VBox (false, 6));
	Gtk::Label* pheading = Gtk::manage (new Gtk::Label);
	pheading->set_markup (_ ("<b>Progress</b>"));
	pheading->set_alignment (0, 0.5);
	progress_box->pack_start (*pheading, false, false);
	progress_box->pack_start (_progress_bar, false, true);
	outer->pack_start (_options_box, false, true);
	outer->pack_start (*progress_box, false, true);
	get_vbox ()->pack_start (*outer, false, false);
	show_all_children ();
}

// Cuts the timer and both run handlers off from the dialog before its members go. Disconnecting an
// empty or already dropped connection does nothing, so a dialog that never ran needs no special
// case.
TimeFXDialog::~TimeFXDialog ()
{
	_progress_timer_connection.disconnect ();
	_abort_click_connection.disconnect ();
	_close_event_connection.disconnect ();
}

// Gives the stretch as a ratio, so 150 percent becomes 1.5. A pitch shift reports 1, meaning the
// length is kept.
float
TimeFXDialog::get_time_fraction () const
{
	if (_pitching) {
		return 1.0f;
	}
	return (float) (_percent_adjustment.get_value () * 0.01);
}

// Adds the three controls up in cents and turns the sum into a frequency ratio, 1200 cents being a
// doubling. One octave up and five semitones down make 1200 - 500 = 700 cents, a ratio of about
// 1.498. Controls that cancel out, such as one octave up and twelve semitones down, return exactly
// 1.
float
TimeFXDialog::get_pitch_fraction () const
{
	if (!_pitching) {
		return 1.0f;
	}
	float total = (float) (_octave_adjustment.get_value () * 1200.0);
	total = (float) (total + _semitone_adjustment.get_value () * 100.0);
	total = (float) (total + _cent_adjustment.get_value ());
	if (total == 0.f) {
		return 1.0f;
	}
	float const factor = 1.f / 1200.f;
	return std::pow (2.0f, total * factor);
}

// Drops the handlers of an earlier run before connecting new ones, so that repeated runs on the
// same dialog do not stack them up.
void
TimeFXDialog::start_run ()
{
	_abort_click_connection.disconnect ();
	_close_event_connection.disconnect ();
	_abort_click_connection =
		_abort_button->signal_clicked ().connect (sigc::mem_fun (*this, &TimeFXDialog::cancel_in_progress));
	/* before the dialog's own handler, which would hide it mid-run */
	_close_event_connection =
		signal_delete_event ().connect (sigc::mem_fun (*this, &TimeFXDialog::delete_in_progress), false);
}

void
TimeFXDialog::start_updates ()
{
	_progress_timer_connection.disconnect ();
	_progress_timer_connection = Timers::rapid_connect (sigc::mem_fun (*this, &TimeFXDialog::timer_update));
}

void
TimeFXDialog::timer_update ()
{
	// Drawn before the flags are tested, so the last fraction stored still reaches the bar on the
	// tick that ends the timer. The clamp keeps it in the 0 to 1 range a progress bar takes. A
	// done or cancel flag left set from before would end the updates after a single tick.
	_progress_bar.set_fraction (std::min (1.f, std::max (0.f, _progress_fraction)));
	if (fx_request.done.load () || fx_request.cancel.load ()) {
		_progress_timer_connection.disconnect ();
	}
}

void
TimeFXDialog::update_progress_gui (float f)
{
	// Widgets belong to the GUI thread, so the value is only left here for timer_update to draw on
	// its next tick.
	_progress_fraction = f;
}

void
TimeFXDialog::cancel_in_progress ()
{
	fx_request.cancel = true;
	// One click is enough to raise the flag; start_run connects the button again for the next run.
	_abort_click_connection.disconnect ();
}

bool
TimeFXDialog::delete_in_progress (GdkEventAny*)
{
	fx_request.cancel = true;
	// Returning true stops the delete event here, so the window stays open. With the handler gone,
	// a second attempt to close reaches the dialog's normal handling.
	_close_event_connection.disconnect ();
	return true;
}

void
TimeFXDialog::on_response (int r)
{
	/* stays on screen with its progress bar while the run goes on */
	Gtk::Dialog::on_response (r);
}

// Carries an edit of the clock over to the percentage. Setting the adjustment calls
// duration_adjustment_changed at once, which sees _copying_clock and returns, so the clock is not
// rewritten from the rounded percentage. With a source of 48000 samples, a clock at 24000 gives 50
// percent; a source of zero leaves the percentage alone.
void
TimeFXDialog::duration_clock_changed ()
{
	if (_copying_percent) {
		return;
	}
	bool const was = _copying_clock;
	_copying_clock = true;
	if (_source_length) {
		_percent_adjustment.set_value ((double) _length_clock->current_duration (_position) /
					       (double) _source_length * 100.0);
	}
	// Puts back the earlier value rather than false, so a nested call does not clear the guard of
	// the outer one.
	_copying_clock = was;
}

// The other direction, guarded the same way by _copying_percent. For a source of 48000 samples,
// 150 percent gives 150 * 480 = 72000; the cast drops any fraction of a sample.
void
TimeFXDialog::duration_adjustment_changed ()
{
	if (_copying_clock) {
		return;
	}
	bool const was = _copying_percent;
	_copying_percent = true;
	_length_clock->set ((samplepos_t) (_percent_adjustment.get_value () * ((double) _source_length * 0.01)), false,
			    0);
	_copying_percent = was;
}
