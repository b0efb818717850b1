/* The format profile editor: its layout and options (the first half) and
 * its six lists on the engine's format manager (the second). */
#include "export/export_format_dialog.h"

#include <iostream>

#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/stock.h>

#include "guikit/gtk_ui.h"
#include "kiln/xml++.h"
#include "sorrel/session.h"
#include "sorrel/session_timecode.h"
#include "sorrel/tempo.h"

#include "config/i18n.h"

using namespace SORREL;

// Edits one export format profile live: a control's handler passes its value to format_manager,
// which works on the same format_spec the dialog was given, so Save only hides the window and
// Cancel restores the state taken at construction. Traffic also runs the other way: the manager's
// items signal changes of selection and compatibility, and the change_* methods show them in the
// lists. engine_change_depth is non-zero while the program itself moves a list selection, which
// stops update_selection from sending it back. The constructor relies on its order: build the
// lists, connect the engine, load the profile, then connect most user handlers.
ExportFormatDialog::ExportFormatDialog (ExportFormatSpecPtr format, bool new_dialog)
	: SorrelDialog (new_dialog ? _ ("New Export Format Profile") : _ ("Edit Export Format Profile"), false, false)
	, format_spec (format)
	, format_manager (format)
	, saved_spec_state (format->get_state ())
	, name_heading (_ ("Label: "), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, description_label ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, normalize_check (_ ("Normalize:"))
	, peak_radio (_ ("Peak"))
	, loudness_radio (_ ("Loudness"))
	, peak_target_adjustment (0, -90, 0, 0.1, 0.2, 0)
	, peak_target_spin (peak_target_adjustment, 0, 0)
	, loudness_target_adjustment (-23, -90, 0, 0.1, 1, 0)
	, loudness_target_spin (loudness_target_adjustment, 0, 0)
	, true_peak_adjustment (-1, -90, 0, 0.1, 0.2, 0)
	, true_peak_spin (true_peak_adjustment, 0, 0)
	, peak_unit_label (_ ("dBFS"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, loudness_unit_label (_ ("LUFS"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, true_peak_unit_label (_ ("dBTP"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, silence_grid (2, 4, false)
	, trim_start_check (_ ("Trim silence at start"))
	, add_silence_start_check (_ ("Add silence at start:"))
	, silence_start_clock ("silence_start", true, "", true, false, true, false, false)
	, trim_end_check (_ ("Trim silence at end"))
	, add_silence_end_check (_ ("Add silence at end:"))
	, silence_end_clock ("silence_end", true, "", true, false, true, false, false)
	, command_heading (
		  _ ("Command to run post-export\n(%f=file path, %d=directory, %b=basename, see tooltip for more):"),
		  Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, format_grid (3, 4)
	, compatibility_heading (_ ("Compatibility"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, quality_heading (_ ("Quality"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, file_format_heading (_ ("File format"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, sample_rate_heading (_ ("Sample rate"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, src_quality_heading (_ ("Sample rate conversion quality:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER, false)
	, encoding_options_heading ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, encoding_options_grid (1, 1)
	, sample_format_heading (_ ("Sample Format"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, dither_type_heading (_ ("Dithering"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)
	, cue_check (_ ("Create CUE file for disk-at-once CD/DVD creation"))
	, toc_check (_ ("Create TOC file for disk-at-once CD/DVD creation"))
	, mp4chaps_check (_ ("Create chapter mark file for MP4 chapter marks"))
	, tag_check (_ ("Tag file with session's metadata"))
{
	silence_start_time.type = AnyTime::Samples;
	silence_start_time.samples = 0;
	silence_end_time.type = AnyTime::Samples;
	silence_end_time.samples = 0;

	// The packing order is the order on screen. The command heading and entry are packed further
	// down, so they end up below the name row.
	Gtk::VBox* vbox = get_vbox ();
	vbox->pack_start (silence_grid, false, false, 6);
	vbox->pack_start (format_grid, false, false, 6);
	vbox->pack_start (encoding_options_box, false, false, 0);
	vbox->pack_start (chapter_files_box, false, false, 0);
	vbox->pack_start (name_row, false, false, 6);

	name_entry.set_width_chars (20);
	name_row.pack_start (name_heading, false, false, 0);
	name_row.pack_start (name_entry, false, false, 0);
	name_row.pack_start (description_label, true, true, 0);

	// The first text is set by hand, because DescriptionUpdated reports only later changes.
	update_description ();
	format_manager.DescriptionUpdated.connect (
		*this, invalidator (*this), [this] () { update_description (); }, Guikit::UI::instance ());

	// Both radios must share one group for GTK to keep exactly one of them on. Which one that is
	// gets decided in load_state.
	Gtk::RadioButton::Group group = loudness_radio.get_group ();
	peak_radio.set_group (group);

	normalize_row.pack_start (normalize_check, false, false, 2);
	normalize_row.pack_start (peak_radio, false, false, 0);
	normalize_row.pack_start (peak_target_spin, false, false, 2);
	normalize_row.pack_start (peak_unit_label, false, false, 0);
	// An empty label serves as a spacer between the peak half and the loudness half of the row.
	normalize_row.pack_start (*Gtk::manage (new Gtk::Label ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)), false,
				  false, 6);
	normalize_row.pack_start (loudness_radio, false, false, 0);
	normalize_row.pack_start (loudness_target_spin, false, false, 2);
	normalize_row.pack_start (loudness_unit_label, false, false, 0);
	// The character is the logical "and" sign: the loudness target and the true-peak limit beside
	// it apply together.
	normalize_row.pack_start (
		*Gtk::manage (new Gtk::Label (_ ("\u2227"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false)), false, false,
		4);
	normalize_row.pack_start (true_peak_spin, false, false, 2);
	normalize_row.pack_start (true_peak_unit_label, false, false, 0);
	loudness_radio.set_tooltip_text (
		_ ("Normalize to EBU-R128 LUFS target loudness without exceeding the given true-peak limit. EBU-R128 "
		   "normalization is only available for mono and stereo targets, true-peak works for any channel "
		   "layout."));

	// The spin buttons were built with no decimals. This gives them two and a climb rate of 0.1,
	// so the loudness default reads -23.00 and steps of 0.1 become visible.
	for (Gtk::SpinButton* s : { &peak_target_spin, &loudness_target_spin, &true_peak_spin }) {
		s->configure (*s->get_adjustment (), 0.1, 2);
	}

	silence_grid.set_row_spacings (6);
	silence_grid.set_col_spacings (12);
	silence_grid.attach (normalize_row, 0, 3, 0, 1);
	silence_grid.attach (trim_start_check, 0, 1, 1, 2);
	silence_grid.attach (add_silence_start_check, 1, 2, 1, 2);
	silence_grid.attach (silence_start_clock, 2, 3, 1, 2);
	silence_grid.attach (trim_end_check, 0, 1, 2, 3);
	silence_grid.attach (add_silence_end_check, 1, 2, 2, 3);
	silence_grid.attach (silence_end_clock, 2, 3, 2, 3);

	vbox->pack_start (command_heading, false, false, 0);
	vbox->pack_start (command_entry, false, false, 0);
	command_entry.set_tooltip_text (
		_ ("%a Artist name\n%b File's base-name\n%c Copyright\n%d File's directory\n%f File's full absolute "
		   "path\n%l Lyricist\n%n Session name\n%o Conductor\n%t Title\n%z Organization\n%A Album\n%C "
		   "Comment\n%E Engineer\n%G Genre\n%L Total track count\n%M Mixer\n%N Timespan name\n%O Composer\n%P "
		   "Producer\n%S Disc subtitle\n%T Track number\n%Y Year\n%Z Country"));

	// Both calls must come before load_state, which walks the stores they create.
	// init_format_table also connects the engine items, so that what load_state selects shows up
	// in the lists.
	init_format_table ();
	init_encoding_option_widgets ();

	encoding_options_grid.set_spacings (1);
	encoding_options_box.pack_start (encoding_options_heading, false, false, 0);
	encoding_options_box.pack_start (encoding_options_grid, false, false, 12);
	Pango::AttrList bold;
	Pango::Attribute weight = Pango::Attribute::create_attr_weight (Pango::WEIGHT_BOLD);
	bold.insert (weight);
	encoding_options_heading.set_attributes (bold);

	// The codec quality store starts empty. It is filled by fill_codec_quality_lists when a format
	// with codec qualities gets its options page.
	codec_quality_store = Gtk::ListStore::create (codec_quality_columns);
	codec_quality_selector.set_model (codec_quality_store);
	codec_quality_selector.pack_start (codec_quality_columns.text, true);

	// Cancel has to undo work, since the edits are already in the profile by the time it is
	// pressed.
	cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	cancel_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportFormatDialog::revert));
	save_button = add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_APPLY);
	// Save stays grey until the manager reports a complete profile through CompletenessChanged.
	// That signal is connected before load_state, so a profile that becomes complete while loading
	// can enable the button.
	save_button->set_sensitive (false);
	save_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportFormatDialog::end_dialog));

	format_manager.CompletenessChanged.connect (
		*this, invalidator (*this), [this] (bool yn) { save_button->set_sensitive (yn); },
		Guikit::UI::instance ());

	// These four handlers are connected before load_state and therefore also run during it. Each
	// sends just its own control, so what it passes on is the value load_state has just read from
	// the profile.
	cue_check.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_with_cue));
	toc_check.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_with_toc));
	mp4chaps_check.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_with_mp4chaps));
	command_entry.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_command));

	chapter_files_box.pack_start (cue_check, false, false, 0);
	chapter_files_box.pack_start (toc_check, false, false, 0);
	chapter_files_box.pack_start (mp4chaps_check, false, false, 0);

	// The engine signals are connected by now but the list, normalize, trim and silence handlers
	// are not. Selections made while loading thus travel from the engine to the lists and not
	// back.
	load_state (format_spec);

	/* from here on a change of a control is the user's */
	name_entry.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_name));
	trim_start_check.signal_toggled ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_trim_start_selection));
	trim_end_check.signal_toggled ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_trim_end_selection));
	// Switching from peak to loudness toggles both radios, so the handler runs twice. It sends the
	// complete set of normalize values on each run, and the last run leaves the final state.
	for (Gtk::ToggleButton* b :
	     { static_cast<Gtk::ToggleButton*> (&normalize_check), static_cast<Gtk::ToggleButton*> (&peak_radio),
	       static_cast<Gtk::ToggleButton*> (&loudness_radio) }) {
		b->signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize_selection));
	}
	for (Gtk::SpinButton* s : { &peak_target_spin, &loudness_target_spin, &true_peak_spin }) {
		s->signal_value_changed ().connect (
			sigc::mem_fun (*this, &ExportFormatDialog::update_normalize_selection));
	}
	add_silence_start_check.signal_toggled ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_silence_start_selection));
	silence_start_clock.ValueEdited.connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_silence_start_selection));
	add_silence_end_check.signal_toggled ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_silence_end_selection));
	silence_end_clock.ValueEdited.connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_silence_end_selection));
	src_quality_selector.signal_changed ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_src_quality_selection));
	codec_quality_selector.signal_changed ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_codec_quality_selection));

	// Renderer 0 of this column is the tick box that append_column_editable created; the text
	// renderer was packed after it. The order of packing in init_format_table therefore matters
	// here.
	if (Gtk::CellRendererToggle* toggle =
		    dynamic_cast<Gtk::CellRendererToggle*> (compatibility_tree.get_column_cell_renderer (0))) {
		toggle->signal_toggled ().connect (
			sigc::mem_fun (*this, &ExportFormatDialog::update_compatibility_selection));
	}
	// The connection is kept because prohibit_compatibility_selection has to block it while it
	// clears the highlight.
	compatibility_highlight_connection = compatibility_tree.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::prohibit_compatibility_selection));
	// For these five lists the row selection is the choice itself, unlike the compatibility list,
	// where the tick box is.
	quality_tree.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_quality_selection));
	file_format_tree.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_format_selection));
	sample_rate_tree.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_sample_rate_selection));
	sample_format_tree.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_sample_format_selection));
	dither_type_tree.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &ExportFormatDialog::update_dither_type_selection));

	tag_check.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_tagging_selection));

	show_all_children ();
	update_normalize_sensitivity ();
}

// The connection list is a base class, and C++ destroys members before bases. Without the explicit
// drop, an engine signal could still reach a handler while the widgets and stores it uses are
// being torn down. The saved state is a heap node held by reference, owned by the dialog, and is
// freed here after its last possible use in revert.
ExportFormatDialog::~ExportFormatDialog ()
{
	drop_connections ();
	delete &saved_spec_state;
}

// Called after construction, when the user handlers are connected. With a null session the clocks
// are still told, but nothing is converted or selected.
void
ExportFormatDialog::set_session (Session* s)
{
	SorrelDialog::set_session (s);
	silence_start_clock.set_session (s);
	silence_end_clock.set_session (s);
	if (!_session) {
		return;
	}
	// load_state only stored the two silence times, because turning them into samples needs a
	// session. This is where they reach the clocks.
	update_clock (silence_start_clock, silence_start_time);
	update_clock (silence_end_clock, silence_end_time);

	/* a profile without a rate of its own gets the session's */
	if (sample_rate_tree.get_selection ()->count_selected_rows () == 0) {
		// The comparison uses the nominal rate, matched against the fixed list of rates. Selecting
		// the row runs update_sample_rate_selection with the guard at zero, so the rate is written
		// into the profile just as a click would do. If no row matches, the profile stays without
		// a rate.
		for (Gtk::TreeModel::Row const& r : sample_rate_store->children ()) {
			ExportFormatManager::SampleRatePtr rate = r[sample_rate_columns.item];
			if (rate->rate == (uint32_t) _session->nominal_sample_rate ()) {
				sample_rate_tree.get_selection ()->select (r);
				break;
			}
		}
	}
}

// Copies the profile into the controls. It runs once from the constructor, with most handlers
// unconnected, and again from revert, with all of them connected. Simple controls are set
// directly; formats, rates, sample formats and dither types are selected on the engine's items,
// whose signals then move the list rows.
void
ExportFormatDialog::load_state (ExportFormatSpecPtr live)
{
	/* read from a copy: on revert the handlers are connected, and one that
	 * sends several controls at once would overwrite fields not loaded yet */
	ExportFormatSpecification const saved (*live);
	ExportFormatSpecification const* spec = &saved;

	name_entry.set_text (spec->name ());
	normalize_check.set_active (spec->normalize ());
	// Both calls are needed. GTK ignores switching off the active radio of a group, so for a
	// loudness profile the first call may do nothing and the second one makes the switch; for a
	// peak profile it is the first that counts.
	peak_radio.set_active (!spec->normalize_loudness ());
	loudness_radio.set_active (spec->normalize_loudness ());
	peak_target_spin.set_value (spec->normalize_dbfs ());
	loudness_target_spin.set_value (spec->normalize_lufs ());
	true_peak_spin.set_value (spec->normalize_dbtp ());

	trim_start_check.set_active (spec->trim_beginning ());
	// The time is kept in the unit the profile uses, and the box is ticked exactly when it is not
	// zero. A length of zero and "no silence" are thus the same thing here.
	silence_start_time = spec->silence_beginning ();
	add_silence_start_check.set_active (silence_start_time.not_zero ());
	trim_end_check.set_active (spec->trim_end ());
	silence_end_time = spec->silence_end ();
	add_silence_end_check.set_active (silence_end_time.not_zero ());

	cue_check.set_active (spec->with_cue ());
	toc_check.set_active (spec->with_toc ());
	mp4chaps_check.set_active (spec->with_mp4chaps ());

	// Without a match the selector keeps its current row, which after construction is the first
	// one.
	for (Gtk::TreeModel::iterator i = src_quality_store->children ().begin ();
	     i != src_quality_store->children ().end (); ++i) {
		if ((*i)[src_quality_columns.quality] == spec->src_quality ()) {
			src_quality_selector.set_active (i);
			break;
		}
	}
	// While the constructor runs, this list is still empty at this point and the loop finds
	// nothing. Selecting the format further down fills it, and fill_codec_quality_lists then picks
	// the profile's quality.
	for (Gtk::TreeModel::iterator i = codec_quality_store->children ().begin ();
	     i != codec_quality_store->children ().end (); ++i) {
		if ((*i)[codec_quality_columns.quality] == spec->codec_quality ()) {
			codec_quality_selector.set_active (i);
			break;
		}
	}

	// The format id alone may not tell two entries apart, so the broadcast info flag has to agree
	// too. The first entry that matches both is taken.
	for (Gtk::TreeModel::Row const& r : file_format_store->children ()) {
		ExportFormatPtr f = r[file_format_columns.item];
		if (f->get_format_id () == spec->format_id () &&
		    f->has_broadcast_info () == spec->has_broadcast_info ()) {
			f->set_selected (true);
			break;
		}
	}
	// A rate that is not in the list leaves all rows unselected, which is the case set_session
	// looks for when it fills in the session's rate.
	for (Gtk::TreeModel::Row const& r : sample_rate_store->children ()) {
		ExportFormatManager::SampleRatePtr rate = r[sample_rate_columns.item];
		if (rate->rate == spec->sample_rate ()) {
			rate->set_selected (true);
			break;
		}
	}
	// The two lists belong to the options page of the selected file format, so this must come
	// after the format has been selected above. A profile without a sample format, such as one
	// whose format uses a codec quality instead, skips both.
	if (spec->sample_format ()) {
		for (Gtk::TreeModel::Row const& r : sample_format_store->children ()) {
			HasSampleFormat::SampleFormatPtr s = r[sample_format_columns.item];
			if (s->format == spec->sample_format ()) {
				s->set_selected (true);
				break;
			}
		}
		for (Gtk::TreeModel::Row const& r : dither_type_store->children ()) {
			HasSampleFormat::DitherTypePtr d = r[dither_type_columns.item];
			if (d->type == spec->dither_type ()) {
				d->set_selected (true);
				break;
			}
		}
	}

	update_normalize_sensitivity ();
	// Selecting the format may already have set this box from the tag flag alone. Here the
	// format's support for tags is taken into account as well, so the line has to stay after the
	// format selection.
	tag_check.set_active (spec->tag () && spec->tag_support ());
	command_entry.set_text (spec->command ());
}

// Puts the saved state back into the profile first and then reloads the controls from it; the
// other order would show the edited values again. The raised depth keeps update_selection quiet
// while rows move. It does not hold back the handlers of the check boxes, spin buttons and
// entries, which is why load_state reads from a copy.
void
ExportFormatDialog::revert ()
{
	++engine_change_depth;
	format_spec->set_state (saved_spec_state);
	load_state (format_spec);
	--engine_change_depth;
}

// Nothing needs to be written: every edit went to the profile when it was made. Hiding keeps the
// dialog and its saved state in existence until its owner destroys it.
void
ExportFormatDialog::end_dialog ()
{
	hide ();
}

void
ExportFormatDialog::update_description ()
{
	description_label.set_text (": " + format_spec->description (false));
}

void
ExportFormatDialog::update_name ()
{
	format_manager.set_name (name_entry.get_text ());
}

void
ExportFormatDialog::update_command ()
{
	format_manager.set_command (command_entry.get_text ());
}

// One handler serves all the normalize controls and sends all five values, whichever one changed.
// During a revert this means that toggling the normalize box also sends spin values not yet
// reloaded: with a saved target of -1 and an edited one of -6, the profile briefly gets -6, until
// the spin button itself is set to -1 from the copy.
void
ExportFormatDialog::update_normalize_selection ()
{
	format_manager.select_normalize (normalize_check.get_active ());
	format_manager.select_normalize_loudness (loudness_radio.get_active ());
	format_manager.select_normalize_dbfs (peak_target_spin.get_value ());
	format_manager.select_normalize_lufs (loudness_target_spin.get_value ());
	format_manager.select_normalize_dbtp (true_peak_spin.get_value ());
	update_normalize_sensitivity ();
}

// With normalizing off, all three spin buttons are grey. With it on, peak enables just the dBFS
// target, while loudness enables the LUFS target and the dBTP limit together. The radios stay
// usable in all cases, so the kind can be chosen beforehand.
void
ExportFormatDialog::update_normalize_sensitivity ()
{
	const bool on = normalize_check.get_active ();
	const bool loudness = loudness_radio.get_active ();
	peak_target_spin.set_sensitive (on && !loudness);
	loudness_target_spin.set_sensitive (on && loudness);
	true_peak_spin.set_sensitive (on && loudness);
}

void
ExportFormatDialog::update_trim_start_selection ()
{
	format_manager.select_trim_beginning (trim_start_check.get_active ());
}

void
ExportFormatDialog::update_trim_end_selection ()
{
	format_manager.select_trim_end (trim_end_check.get_active ());
}

namespace {

/* what the silence controls send while unticked */
AnyTime
zero_time ()
{
	AnyTime t;
	t.type = AnyTime::Timecode;
	return t;
}

} // namespace

// The clock is read even while the box is unticked, so the member follows the clock and ticking
// the box sends the length shown there. Without a session the clock cannot be converted, and the
// time loaded from the profile is sent unchanged.
void
ExportFormatDialog::update_silence_start_selection ()
{
	if (_session) {
		update_time (silence_start_time, silence_start_clock);
	}
	format_manager.select_silence_beginning (add_silence_start_check.get_active () ? silence_start_time
										       : zero_time ());
}

// Works like its counterpart for the start, with its own clock and time.
void
ExportFormatDialog::update_silence_end_selection ()
{
	if (_session) {
		update_time (silence_end_time, silence_end_clock);
	}
	format_manager.select_silence_end (add_silence_end_check.get_active () ? silence_end_time : zero_time ());
}

// Stores the clock's length in the unit the clock is showing, so that the profile keeps the kind
// of time the user typed instead of a bare sample count. Needs a session for the frame rate, the
// tempo map and the sample rate; without one the time is left as it was.
void
ExportFormatDialog::update_time (AnyTime& time, AudioClock const& clock)
{
	if (!_session) {
		return;
	}
	const samplecnt_t duration = clock.current_duration (0);
	switch (clock.mode ()) {
	case AudioClock::Timecode:
		time.type = AnyTime::Timecode;
		_session->timecode ().timecode_time (duration, time.timecode);
		break;
	case AudioClock::BBT: {
		time.type = AnyTime::BBT;
		/* a length in bars and beats, counted from the first bar */
		TempoMap const& map = _session->tempo_map ();
		// Positions in bars and beats count from 1, lengths from 0. In 4/4, a length of two bars
		// and one beat measured from 1|1|0 ends at 3|2|0, and taking one off bars and beats gives
		// 2|1|0. Ticks already count from 0 and are kept.
		const samplepos_t origin = map.sample_at_bbt (BBT_Time (1, 1, 0));
		BBT_Time at = map.bbt_at_sample (origin + duration);
		time.bbt = BBT_Time (at.bars - 1, at.beats - 1, at.ticks);
		break;
	}
	// Both clock modes are stored as seconds. The cast keeps the fraction: 72000 samples at a rate
	// of 48000 become 1.5.
	case AudioClock::MinSec:
	case AudioClock::Seconds:
		time.type = AnyTime::Seconds;
		time.seconds = (double) duration / _session->sample_rate ();
		break;
	case AudioClock::Samples:
		time.type = AnyTime::Samples;
		time.samples = duration;
		break;
	}
}

// The reverse of update_time: sets the length in samples, then shows it in the unit the profile
// uses. It dereferences the session, so the caller must have checked it, as set_session does. A
// time in seconds comes back in MinSec mode even if it was entered in Seconds mode, since the two
// share one stored type.
void
ExportFormatDialog::update_clock (AudioClock& clock, AnyTime const& time)
{
	clock.set (convert_to_samples (*_session, time), true, 0);
	AudioClock::Mode mode = AudioClock::Timecode;
	switch (time.type) {
	case AnyTime::Samples:
		mode = AudioClock::Samples;
		break;
	case AnyTime::Seconds:
		mode = AudioClock::MinSec;
		break;
	case AnyTime::BBT:
		mode = AudioClock::BBT;
		break;
	// Timecode needs no case of its own, because it is the mode chosen before the switch.
	default:
		break;
	}
	clock.set_mode (mode, false);
}

void
ExportFormatDialog::update_with_cue ()
{
	format_manager.select_with_cue (cue_check.get_active ());
}

void
ExportFormatDialog::update_with_toc ()
{
	format_manager.select_with_toc (toc_check.get_active ());
}

void
ExportFormatDialog::update_with_mp4chaps ()
{
	format_manager.select_with_mp4chaps (mp4chaps_check.get_active ());
}

void
ExportFormatDialog::update_tagging_selection ()
{
	format_manager.select_tagging (tag_check.get_active ());
}

// The selector has no active row when nothing is chosen; the test then leaves the profile's
// quality alone.
void
ExportFormatDialog::update_src_quality_selection ()
{
	if (Gtk::TreeModel::iterator i = src_quality_selector.get_active ()) {
		format_manager.select_src_quality ((*i)[src_quality_columns.quality]);
	}
}

// The test matters whenever fill_codec_quality_lists clears the store: the selector loses its row
// and may signal a change with no active row. Ignoring that keeps the quality in the profile.
void
ExportFormatDialog::update_codec_quality_selection ()
{
	if (Gtk::TreeModel::iterator i = codec_quality_selector.get_active ()) {
		format_manager.select_codec_quality ((*i)[codec_quality_columns.quality]);
	}
}

// Replaces the qualities of the previous format with those of the given one. The choice is
// restored from the profile, not from the row that was active before.
void
ExportFormatDialog::fill_codec_quality_lists (HasCodecQuality& part)
{
	codec_quality_store->clear ();
	for (auto const& q : part.get_codec_qualities ()) {
		Gtk::TreeModel::Row r = *codec_quality_store->append ();
		r[codec_quality_columns.quality] = q->quality;
		r[codec_quality_columns.text] = q->name;
	}
	set_codec_quality_selection ();
}

// Shows the profile's quality in the selector. If the current list does not offer that quality,
// the selector is left as it is.
void
ExportFormatDialog::set_codec_quality_selection ()
{
	for (Gtk::TreeModel::iterator i = codec_quality_store->children ().begin ();
	     i != codec_quality_store->children ().end (); ++i) {
		if ((*i)[codec_quality_columns.quality] == format_spec->codec_quality ()) {
			codec_quality_selector.set_active (i);
			return;
		}
	}
}

// Swaps the options page for the one that fits the format. The casts are tried in order and the
// first that succeeds decides. The grid is emptied beforehand in every case, so an unknown type is
// reported on the console and leaves the grid without controls.
void
ExportFormatDialog::change_encoding_options (ExportFormatPtr format)
{
	empty_encoding_option_table ();
	if (ExportFormatLinear* f = dynamic_cast<ExportFormatLinear*> (format.get ())) {
		show_linear_enconding_options (*f);
	} else if (ExportFormatOggVorbis* f = dynamic_cast<ExportFormatOggVorbis*> (format.get ())) {
		show_ogg_enconding_options (*f);
	} else if (ExportFormatFLAC* f = dynamic_cast<ExportFormatFLAC*> (format.get ())) {
		show_flac_enconding_options (*f);
	} else if (ExportFormatBWF* f = dynamic_cast<ExportFormatBWF*> (format.get ())) {
		show_bwf_enconding_options (*f);
	} else if (ExportFormatFFMPEG* f = dynamic_cast<ExportFormatFFMPEG*> (format.get ())) {
		show_ffmpeg_enconding_options (*f);
	} else {
		std::cout << "Unrecognized format!" << std::endl;
	}
}

// Builds the page shared by the linear, FLAC and Broadcast Wave formats: headings in row 0, the
// two lists in row 1 and, for FLAC, the tag box across both columns in row 2. The grid must be
// empty on entry, because the widgets are reused between pages and a GTK widget can have just one
// parent.
void
ExportFormatDialog::show_sample_format_page (char const* heading, HasSampleFormat& part, bool with_tags)
{
	const Gtk::AttachOptions both = Gtk::FILL | Gtk::EXPAND;
	encoding_options_heading.set_text (heading);
	encoding_options_grid.resize (with_tags ? 3 : 2, 2);
	encoding_options_grid.attach (sample_format_heading, 0, 1, 0, 1, both, both, 0, 0);
	encoding_options_grid.attach (dither_type_heading, 1, 2, 0, 1, both, both, 0, 0);
	encoding_options_grid.attach (sample_format_tree, 0, 1, 1, 2, both, both, 0, 0);
	encoding_options_grid.attach (dither_type_tree, 1, 2, 1, 2, both, both, 0, 0);
	if (with_tags) {
		encoding_options_grid.attach (tag_check, 0, 2, 2, 3, both, both, 0, 0);
		/* the check shows what the profile will do on this type */
		tag_check.set_active (format_spec->tag ());
	}
	fill_sample_format_lists (part);
	// Widgets attached for the first time are not visible yet, so the page has to be shown after
	// each rebuild.
	show_all_children ();
}

// The counterpart for formats that offer codec qualities instead of sample formats: the quality
// selector above the tag box. It uses the same tag box as the FLAC page and therefore also needs
// an emptied grid.
void
ExportFormatDialog::show_codec_quality_page (char const* heading, HasCodecQuality& part)
{
	const Gtk::AttachOptions both = Gtk::FILL | Gtk::EXPAND;
	encoding_options_heading.set_text (heading);
	encoding_options_grid.resize (2, 1);
	encoding_options_grid.attach (codec_quality_selector, 0, 1, 0, 1, both, both, 0, 0);
	encoding_options_grid.attach (tag_check, 0, 1, 1, 2, both, both, 0, 0);
	tag_check.set_active (format_spec->tag ());
	fill_codec_quality_lists (part);
	show_all_children ();
}

void
ExportFormatDialog::show_linear_enconding_options (HasSampleFormat& part)
{
	show_sample_format_page (_ ("Linear encoding options"), part, false);
}

void
ExportFormatDialog::show_ogg_enconding_options (HasCodecQuality& part)
{
	show_codec_quality_page (_ ("Ogg Vorbis options"), part);
}

void
ExportFormatDialog::show_flac_enconding_options (HasSampleFormat& part)
{
	show_sample_format_page (_ ("FLAC options"), part, true);
}

void
ExportFormatDialog::show_bwf_enconding_options (HasSampleFormat& part)
{
	show_sample_format_page (_ ("Broadcast Wave options"), part, false);
}

void
ExportFormatDialog::show_ffmpeg_enconding_options (HasCodecQuality& part)
{
	show_codec_quality_page (_ ("FFMPEG/MP3 options"), part);
}

// get_children returns a list of its own, so removing widgets inside the loop does not disturb the
// iteration. The widgets are members of the dialog and outlive their removal, ready for the next
// page. An empty table can also be resized down, which GTK refuses while children occupy the outer
// cells.
void
ExportFormatDialog::empty_encoding_option_table ()
{
	for (Gtk::Widget* w : encoding_options_grid.get_children ()) {
		remove_widget (*w, &encoding_options_grid);
	}
}

void
ExportFormatDialog::remove_widget (Gtk::Widget& w, Gtk::Container* parent)
{
	parent->remove (w);
}

// Prepares the two lists that appear on the options pages. Their columns exist from here on, but
// rows arrive only when a format with sample formats is selected.
void
ExportFormatDialog::init_encoding_option_widgets ()
{
	sample_format_store = Gtk::ListStore::create (sample_format_columns);
	sample_format_tree.set_model (sample_format_store);
	sample_format_tree.set_headers_visible (false);
	sample_format_tree.append_column ("", sample_format_columns.text);
	dither_type_store = Gtk::ListStore::create (dither_type_columns);
	dither_type_tree.set_model (dither_type_store);
	dither_type_tree.set_headers_visible (false);
	dither_type_tree.append_column ("", dither_type_columns.text);
	for (Gtk::TreeView* t : { &sample_format_tree, &dither_type_tree }) {
		Gtk::CellRendererText* text = dynamic_cast<Gtk::CellRendererText*> (t->get_column_cell_renderer (0));
		// The text colour is bound to a store column, so a later change of compatibility only has
		// to write a colour name into the row.
		t->get_column (0)->add_attribute (text->property_foreground (),
						  t == &sample_format_tree ? sample_format_columns.text_color
									   : dither_type_columns.text_color);
	}
}

/* ---- the lists ---- */

template <typename T, typename Cols>
void
ExportFormatDialog::add_item_column (Gtk::TreeView& tree, Glib::RefPtr<Gtk::ListStore>& store, Cols& cols)
{
	// Shared setup of the quality, file format and sample rate lists: one text column without a
	// header, its colour taken from the store. The caller adds the rows afterwards, since the
	// store is created here.
	store = Gtk::ListStore::create (cols);
	tree.set_model (store);
	tree.set_headers_visible (false);
	tree.append_column ("", cols.text);
	Gtk::CellRendererText* text = dynamic_cast<Gtk::CellRendererText*> (tree.get_column_cell_renderer (0));
	tree.get_column (0)->add_attribute (text->property_foreground (), cols.text_color);
}

// Builds the four lists of the upper table and the converter choice, adding one row per engine
// item and connecting the item's signals to the change_* methods. Each row holds the shared
// pointer of its item, which is how a signal finds its row and a click finds its item.
void
ExportFormatDialog::init_format_table ()
{
	const Gtk::AttachOptions both = Gtk::FILL | Gtk::EXPAND;
	format_grid.set_spacings (1);
	format_grid.attach (compatibility_heading, 0, 1, 0, 1, both, both, 0, 0);
	format_grid.attach (quality_heading, 1, 2, 0, 1, both, both, 0, 0);
	format_grid.attach (file_format_heading, 2, 3, 0, 1, both, both, 0, 0);
	format_grid.attach (sample_rate_heading, 3, 4, 0, 1, both, both, 0, 0);
	format_grid.attach (compatibility_tree, 0, 1, 1, 2, both, both, 0, 0);
	format_grid.attach (quality_tree, 1, 2, 1, 2, both, both, 0, 0);
	format_grid.attach (file_format_tree, 2, 3, 1, 2, both, both, 0, 0);
	format_grid.attach (sample_rate_tree, 3, 4, 1, 2, both, both, 0, 0);
	format_grid.attach (src_quality_heading, 0, 3, 2, 3, both, both, 0, 0);
	format_grid.attach (src_quality_selector, 3, 4, 2, 3, both, both, 0, 0);

	// Passed to every connect below, so that the handlers are delivered through the GUI's event
	// loop. The connections are collected in the dialog's own list, which the destructor drops.
	Kiln::EventLoop* gui = Guikit::UI::instance ();
	Kiln::ScopedConnectionList& connections = *this;

	compatibility_store = Gtk::ListStore::create (compatibility_columns);
	compatibility_tree.set_model (compatibility_store);
	compatibility_tree.set_headers_visible (false);
	for (auto const& c : format_manager.get_compatibilities ()) {
		Gtk::TreeModel::Row r = *compatibility_store->append ();
		r[compatibility_columns.item] = c;
		r[compatibility_columns.ticked] = false;
		r[compatibility_columns.text] = c->name ();
		// The handler is stored inside the item's own signal, so it holds a weak pointer. A shared
		// one would make the item keep itself alive for ever.
		boost::weak_ptr<ExportFormatCompatibility> w (c);
		c->SelectedFlagChanged.connect (
			connections, invalidator (*this),
			[this, w] (bool yn) { change_compatibility_selection (yn, w); }, gui);
	}
	// For an editable boolean column gtkmm writes the flipped tick into the store by itself. The
	// name goes into the same column as a second renderer, which keeps box and text together and
	// leaves the tick box as renderer 0.
	compatibility_tree.append_column_editable ("", compatibility_columns.ticked);
	Gtk::CellRendererText* text = Gtk::manage (new Gtk::CellRendererText);
	text->property_editable () = false;
	compatibility_tree.get_column (0)->pack_start (*text);
	compatibility_tree.get_column (0)->add_attribute (text->property_text (), compatibility_columns.text);

	add_item_column<ExportFormatManager::QualityState> (quality_tree, quality_store, quality_columns);
	for (auto const& q : format_manager.get_qualities ()) {
		Gtk::TreeModel::Row r = *quality_store->append ();
		r[quality_columns.item] = q;
		r[quality_columns.text_color] = "white";
		r[quality_columns.text] = q->name ();
		boost::weak_ptr<ExportFormatManager::QualityState> w (q);
		q->SelectedFlagChanged.connect (
			connections, invalidator (*this), [this, w] (bool yn) { change_quality_selection (yn, w); },
			gui);
		q->CompatibleFlagChanged.connect (
			connections, invalidator (*this), [this, w] (bool yn) { change_quality_compatibility (yn, w); },
			gui);
	}

	add_item_column<ExportFormat> (file_format_tree, file_format_store, file_format_columns);
	for (auto const& f : format_manager.get_formats ()) {
		Gtk::TreeModel::Row r = *file_format_store->append ();
		r[file_format_columns.item] = f;
		r[file_format_columns.text_color] = "white";
		r[file_format_columns.text] = f->name ();
		boost::weak_ptr<ExportFormat> w (f);
		f->SelectedFlagChanged.connect (
			connections, invalidator (*this), [this, w] (bool yn) { change_format_selection (yn, w); },
			gui);
		f->CompatibleFlagChanged.connect (
			connections, invalidator (*this), [this, w] (bool yn) { change_format_compatibility (yn, w); },
			gui);
		// Sample formats and dither types signal through the file format that owns them, with the
		// item passed as an argument. All formats are connected once here, although just one has
		// its items listed at a time; a signal about an item that is not listed finds no row and
		// changes nothing.
		if (HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (f.get ())) {
			h->SampleFormatSelectedFlagChanged.connect (
				connections, invalidator (*this),
				[this] (bool yn, boost::weak_ptr<HasSampleFormat::SampleFormatState> s) {
					change_sample_format_selection (yn, s);
				},
				gui);
			h->SampleFormatCompatibleFlagChanged.connect (
				connections, invalidator (*this),
				[this] (bool yn, boost::weak_ptr<HasSampleFormat::SampleFormatState> s) {
					change_sample_format_compatibility (yn, s);
				},
				gui);
			h->DitherTypeSelectedFlagChanged.connect (
				connections, invalidator (*this),
				[this] (bool yn, boost::weak_ptr<HasSampleFormat::DitherTypeState> s) {
					change_dither_type_selection (yn, s);
				},
				gui);
			h->DitherTypeCompatibleFlagChanged.connect (
				connections, invalidator (*this),
				[this] (bool yn, boost::weak_ptr<HasSampleFormat::DitherTypeState> s) {
					change_dither_type_compatibility (yn, s);
				},
				gui);
		}
	}

	add_item_column<ExportFormatManager::SampleRateState> (sample_rate_tree, sample_rate_store,
							       sample_rate_columns);
	for (auto const& s : format_manager.get_sample_rates ()) {
		Gtk::TreeModel::Row r = *sample_rate_store->append ();
		r[sample_rate_columns.item] = s;
		r[sample_rate_columns.text_color] = "white";
		r[sample_rate_columns.text] = s->name ();
		boost::weak_ptr<ExportFormatManager::SampleRateState> w (s);
		s->SelectedFlagChanged.connect (
			connections, invalidator (*this), [this, w] (bool yn) { change_sample_rate_selection (yn, w); },
			gui);
		s->CompatibleFlagChanged.connect (
			connections, invalidator (*this),
			[this, w] (bool yn) { change_sample_rate_compatibility (yn, w); }, gui);
	}

	src_quality_store = Gtk::ListStore::create (src_quality_columns);
	src_quality_selector.set_model (src_quality_store);
	// N_ only marks the texts for the translation catalogue, because the table is static. The
	// translation itself is looked up with _ when the rows are added.
	static const struct {
		ExportFormatBase::SRCQuality q;
		char const* text;
	} qualities[] = {
		{ ExportFormatBase::SRC_SincBest, N_ ("Best (sinc)") },
		{ ExportFormatBase::SRC_SincMedium, N_ ("Medium (sinc)") },
		{ ExportFormatBase::SRC_SincFast, N_ ("Fast (sinc)") },
		{ ExportFormatBase::SRC_Linear, N_ ("Linear") },
		{ ExportFormatBase::SRC_ZeroOrderHold, N_ ("Zero order hold") },
	};
	for (auto const& q : qualities) {
		Gtk::TreeModel::Row r = *src_quality_store->append ();
		r[src_quality_columns.quality] = q.q;
		r[src_quality_columns.text] = _ (q.text);
	}
	src_quality_selector.pack_start (src_quality_columns.text);
	// The first row, the best quality, is the default until load_state finds the profile's own.
	src_quality_selector.set_active (0);
}

// Refills both lists for the format whose page is being built and selects what the engine already
// has selected.
void
ExportFormatDialog::fill_sample_format_lists (HasSampleFormat& part)
{
	/* the rows leaving are not the user's choice */
	++engine_change_depth;
	// Clearing a store drops the selection, and the handler would then mark the old format's items
	// as unselected in the engine. The raised depth prevents that.
	sample_format_store->clear ();
	dither_type_store->clear ();
	--engine_change_depth;
	// The guard is down again for the refill. Outside a revert, selecting a row therefore runs
	// update_selection, which confirms the item as selected and sends false for the other rows
	// added so far.
	for (auto const& s : part.get_sample_formats ()) {
		Gtk::TreeModel::iterator i = sample_format_store->append ();
		(*i)[sample_format_columns.item] = s;
		(*i)[sample_format_columns.text_color] = s->compatible () ? "white" : "red";
		(*i)[sample_format_columns.text] = s->name ();
		if (s->selected ()) {
			sample_format_tree.get_selection ()->select (i);
		}
	}
	for (auto const& d : part.get_dither_types ()) {
		Gtk::TreeModel::iterator i = dither_type_store->append ();
		(*i)[dither_type_columns.item] = d;
		(*i)[dither_type_columns.text_color] = "white";
		(*i)[dither_type_columns.text] = d->name ();
		if (d->selected ()) {
			dither_type_tree.get_selection ()->select (i);
		}
	}
}

template <typename T, typename Cols>
void
ExportFormatDialog::change_selection (bool select, boost::weak_ptr<T> w, Glib::RefPtr<Gtk::ListStore>& store,
				      Gtk::TreeView& tree, Cols& cols)
{
	// A counter is used because these sections nest. During a revert the depth is already 1; a
	// change arriving here raises it to 2 and lowers it back to 1, so the outer section stays
	// protected. A plain flag would be cleared too early.
	++engine_change_depth;
	boost::shared_ptr<T> item = w.lock ();
	// An item that no longer exists cannot be matched to a row, so the whole selection is cleared.
	if (!item) {
		tree.get_selection ()->unselect_all ();
	} else {
		for (Gtk::TreeModel::iterator i = store->children ().begin (); i != store->children ().end (); ++i) {
			boost::shared_ptr<T> shown = (*i)[cols.item];
			// Rows are matched by the identity of the item, not by name. An item that has no row
			// leaves the selection unchanged.
			if (shown == item) {
				if (select) {
					tree.get_selection ()->select (i);
				} else {
					tree.get_selection ()->unselect (i);
				}
				break;
			}
		}
	}
	--engine_change_depth;
}

template <typename T, typename Cols>
void
ExportFormatDialog::change_compatibility (bool compatible, boost::weak_ptr<T> w, Glib::RefPtr<Gtk::ListStore>& store,
					  Cols& cols, std::string const& incompatible_color,
					  std::string const& compatible_color)
{
	// Only the colour of the row changes. An incompatible item stays in the list and can still be
	// selected. If the item is gone or not listed, nothing happens.
	boost::shared_ptr<T> item = w.lock ();
	if (!item) {
		return;
	}
	for (Gtk::TreeModel::Row r : store->children ()) {
		boost::shared_ptr<T> shown = r[cols.item];
		if (shown == item) {
			r[cols.text_color] = compatible ? compatible_color : incompatible_color;
			break;
		}
	}
}

template <typename Cols>
void
ExportFormatDialog::update_selection (Glib::RefPtr<Gtk::ListStore>& store, Gtk::TreeView& tree, Cols& cols)
{
	// A selection moved by the engine must not be sent back as if the user had made it.
	if (engine_change_depth != 0) {
		return;
	}
	// Every row is sent, not just the clicked one, because the previous choice has to be switched
	// off as well. With three rows, the first selected, a click on the third sends false, false,
	// true in store order.
	for (Gtk::TreeModel::iterator i = store->children ().begin (); i != store->children ().end (); ++i) {
		boost::shared_ptr<typename Cols::item_type> p = (*i)[cols.item];
		if (p) {
			p->set_selected (tree.get_selection ()->is_selected (i));
		}
	}
	// A new choice may have changed the codec quality in the profile, so the selector is brought
	// back in line with it.
	set_codec_quality_selection ();
}

// This list shows its state in the tick column, so the store is written and the tree's selection
// is not involved. If the item has expired, no row is touched.
void
ExportFormatDialog::change_compatibility_selection (bool select, boost::weak_ptr<ExportFormatCompatibility> w)
{
	++engine_change_depth;
	boost::shared_ptr<ExportFormatCompatibility> item = w.lock ();
	for (Gtk::TreeModel::Row r : compatibility_store->children ()) {
		boost::shared_ptr<ExportFormatCompatibility> shown = r[compatibility_columns.item];
		if (item && shown == item) {
			r[compatibility_columns.ticked] = select;
			break;
		}
	}
	--engine_change_depth;
}

void
ExportFormatDialog::change_quality_selection (bool select, boost::weak_ptr<ExportFormatManager::QualityState> w)
{
	change_selection (select, w, quality_store, quality_tree, quality_columns);
}

// The options page changes only on a selection. Moving from one format to another also reports the
// old one as unselected, and reacting to that would rebuild the page for the format being left.
void
ExportFormatDialog::change_format_selection (bool select, boost::weak_ptr<ExportFormat> w)
{
	change_selection (select, w, file_format_store, file_format_tree, file_format_columns);
	if (ExportFormatPtr f = w.lock ()) {
		if (select) {
			change_encoding_options (f);
		}
	}
}

// The converter quality matters only when the rate differs from the session's: in a 48000 session,
// choosing 44100 enables the selector and choosing 48000 disables it. Without a session, or when a
// rate is merely unselected, the selector keeps its state.
void
ExportFormatDialog::change_sample_rate_selection (bool select, boost::weak_ptr<ExportFormatManager::SampleRateState> w)
{
	change_selection (select, w, sample_rate_store, sample_rate_tree, sample_rate_columns);
	ExportFormatManager::SampleRatePtr r = w.lock ();
	if (select && r && _session) {
		src_quality_selector.set_sensitive (r->rate != (uint32_t) _session->sample_rate ());
	}
}

// Has a visible effect only while the format that owns the item is the one on the options page.
void
ExportFormatDialog::change_sample_format_selection (bool select, boost::weak_ptr<HasSampleFormat::SampleFormatState> w)
{
	change_selection (select, w, sample_format_store, sample_format_tree, sample_format_columns);
}

void
ExportFormatDialog::change_dither_type_selection (bool select, boost::weak_ptr<HasSampleFormat::DitherTypeState> w)
{
	change_selection (select, w, dither_type_store, dither_type_tree, dither_type_columns);
}

// This and the next four methods pass on the same colours: red for an item that does not fit the
// rest of the profile's choices, white for one that does.
void
ExportFormatDialog::change_quality_compatibility (bool yn, boost::weak_ptr<ExportFormatManager::QualityState> w)
{
	change_compatibility (yn, w, quality_store, quality_columns, "red", "white");
}

void
ExportFormatDialog::change_format_compatibility (bool yn, boost::weak_ptr<ExportFormat> w)
{
	change_compatibility (yn, w, file_format_store, file_format_columns, "red", "white");
}

void
ExportFormatDialog::change_sample_rate_compatibility (bool yn, boost::weak_ptr<ExportFormatManager::SampleRateState> w)
{
	change_compatibility (yn, w, sample_rate_store, sample_rate_columns, "red", "white");
}

void
ExportFormatDialog::change_sample_format_compatibility (bool yn, boost::weak_ptr<HasSampleFormat::SampleFormatState> w)
{
	change_compatibility (yn, w, sample_format_store, sample_format_columns, "red", "white");
}

void
ExportFormatDialog::change_dither_type_compatibility (bool yn, boost::weak_ptr<HasSampleFormat::DitherTypeState> w)
{
	change_compatibility (yn, w, dither_type_store, dither_type_columns, "red", "white");
}

// This and the next four methods answer a selection change in their list. Whether it came from the
// user or the engine is decided inside update_selection.
void
ExportFormatDialog::update_quality_selection ()
{
	update_selection (quality_store, quality_tree, quality_columns);
}

// The engine answers a new format with its selection signal, and change_format_selection then
// swaps the options page; nothing here touches the page directly.
void
ExportFormatDialog::update_format_selection ()
{
	update_selection (file_format_store, file_format_tree, file_format_columns);
}

void
ExportFormatDialog::update_sample_rate_selection ()
{
	update_selection (sample_rate_store, sample_rate_tree, sample_rate_columns);
}

void
ExportFormatDialog::update_sample_format_selection ()
{
	update_selection (sample_format_store, sample_format_tree, sample_format_columns);
}

void
ExportFormatDialog::update_dither_type_selection ()
{
	update_selection (dither_type_store, dither_type_tree, dither_type_columns);
}

// The path names the row whose box was clicked; one that leads to no row is ignored. gtkmm's own
// handler was connected when the column was made and runs first, so the tick read here is already
// the new value and is passed on without inverting it.
void
ExportFormatDialog::update_compatibility_selection (Glib::ustring const& path)
{
	Gtk::TreeModel::iterator i = compatibility_store->get_iter (path);
	if (!i) {
		return;
	}
	boost::shared_ptr<ExportFormatCompatibility> c = (*i)[compatibility_columns.item];
	c->set_selected ((*i)[compatibility_columns.ticked]);
}

// Highlighting a row has no meaning in this list, so it is undone at once. unselect_all changes
// the selection too and would call this method again, hence the block around it.
void
ExportFormatDialog::prohibit_compatibility_selection ()
{
	compatibility_highlight_connection.block ();
	compatibility_tree.get_selection ()->unselect_all ();
	compatibility_highlight_connection.block (false);
}
