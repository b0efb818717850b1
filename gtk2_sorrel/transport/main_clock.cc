/*
 * Extends the clock with an offset measured from an edit point or origin marker, with tempo and
 * meter editing, and with text for other positions in the primary clock's mode. Each set() looks
 * up the configured delta mode and passes the matching offset to the base class. The menu writes
 * that setting, and its tempo and meter entries act at the clock's absolute time. The text
 * functions take only the mode from the primary clock; their positions come from the caller.
 */
#include "transport/main_clock.h"

#include <cstdio>

#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/action_manager.h"
#include "horolog/timecode.h"
#include "kiln/error.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_timecode.h"
#include "sorrel/tempo.h"

#include "config/application_hooks.h"
#include "config/engine_enums.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/public_editor.h"

MainClock::MainClock (std::string const& clock_name, std::string const& widget_name, bool primary)
	: AudioClock (clock_name, false, widget_name, true, true, false, true, false)
	, is_primary (primary)
	, building_menu (false)
{
	/* the info buttons open the tempo and meter at the primary clock's time */
	left_info_button.signal_clicked ().connect ([] () { run_editor_action ("edit-current-tempo"); });
	right_info_button.signal_clicked ().connect ([] () { run_editor_action ("edit-current-meter"); });
}

int
MainClock::display_delta_mode () const
{
	UIConfiguration& c = UIConfiguration::instance ();
	return is_primary ? c.get_primary_clock_delta_mode () : c.get_secondary_clock_delta_mode ();
}

// The caller's offset is ignored and worked out afresh on each call. It stays 0 without an editor
// or session, in any other delta mode, or when no origin marker exists.
void
MainClock::set (SORREL::samplepos_t when, bool force, SORREL::samplecnt_t)
{
	SORREL::samplecnt_t offset = 0;
	PublicEditor* ed = PublicEditor::instance ();
	SORREL::Session* s = ed ? ed->session () : 0;
	if (s && display_delta_mode () == SORREL::DeltaEditPoint) {
		offset = ed->get_preferred_edit_position (Editing::EDIT_IGNORE_PHEAD, false, false);
	} else if (s && display_delta_mode () == SORREL::DeltaOriginMarker) {
		if (SORREL::Location* origin = s->locations ()->clock_origin_location ()) {
			offset = origin->start ();
		}
	}
	AudioClock::set (when, force, offset);
}

// While the face shows a duration, the display offset is added to the stored value: 1000 with an
// offset of 48000 gives 49000. Otherwise the stored value is returned as it is.
SORREL::samplepos_t
MainClock::absolute_time () const
{
	return shows_duration ? current_time () + display_offset : current_time ();
}

void
MainClock::set_session (SORREL::Session* s)
{
	AudioClock::set_session (s);
}

// Activates the named editor action if it is registered. The fallback treats every name other than
// edit-current-tempo as a meter request, and does nothing when there is no primary clock.
void
MainClock::run_editor_action (const char* name)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Editor", name, false);
	if (act) {
		act->activate ();
		return;
	}
	/* without the editor's action: the same at the primary clock's time */
	MainClock* primary = ApplicationHooks::instance () ? ApplicationHooks::instance ()->primary_clock_ptr () : 0;
	if (primary) {
		std::string (name) == "edit-current-tempo" ? primary->edit_current_tempo ()
							   : primary->edit_current_meter ();
	}
}

// Calls made while the menu is being built are dropped, so preselecting a radio item cannot write
// the configuration.
void
MainClock::set_display_delta_mode (int mode)
{
	if (building_menu) {
		return;
	}
	UIConfiguration& c = UIConfiguration::instance ();
	if (is_primary) {
		c.set_primary_clock_delta_mode ((SORREL::ClockDeltaMode) mode);
	} else {
		c.set_secondary_clock_delta_mode ((SORREL::ClockDeltaMode) mode);
	}
}

void
MainClock::edit_current_tempo ()
{
	PublicEditor* ed = PublicEditor::instance ();
	if (ed && ed->session ()) {
		ed->edit_tempo_section (&ed->session ()->tempo_map ().tempo_section_at_sample (absolute_time ()));
	}
}

void
MainClock::edit_current_meter ()
{
	PublicEditor* ed = PublicEditor::instance ();
	if (ed && ed->session ()) {
		ed->edit_meter_section (&ed->session ()->tempo_map ().meter_section_at_sample (absolute_time ()));
	}
}

void
MainClock::insert_new_tempo ()
{
	if (PublicEditor* ed = PublicEditor::instance ()) {
		ed->mouse_add_new_tempo_event (absolute_time ());
	}
}

void
MainClock::insert_new_meter ()
{
	if (PublicEditor* ed = PublicEditor::instance ()) {
		ed->mouse_add_new_meter_event (absolute_time ());
	}
}

void
MainClock::build_ops_menu ()
{
	AudioClock::build_ops_menu ();
	bool const was = building_menu;
	building_menu = true;

	context_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	Gtk::RadioMenuItem::Group group;
	const char* const labels[] = { N_ ("Display absolute time"), N_ ("Display delta to edit cursor"),
				       N_ ("Display delta to origin marker") };
	// The loop index is also the stored delta mode, so the order of the labels must match the
	// numeric values of ClockDeltaMode.
	for (int mode = 0; mode < 3; ++mode) {
		Gtk::RadioMenuItem* mi = Gtk::manage (new Gtk::RadioMenuItem (group, _ (labels[mode])));
		context_menu->append (*mi);
		if (mode == display_delta_mode ()) {
			mi->set_active (true);
		}
		// A radio item also emits activate when it loses the selection; the get_active() test lets
		// only the newly chosen one store its mode.
		mi->signal_activate ().connect ([this, mi, mode] () {
			if (mi->get_active ()) {
				set_display_delta_mode (mode);
			}
		});
	}
	context_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	struct Item {
		const char* label;
		void (MainClock::*fn) ();
	};
	Item const items[] = { { N_ ("Edit Tempo"), &MainClock::edit_current_tempo },
			       { N_ ("Edit Meter"), &MainClock::edit_current_meter },
			       { N_ ("Insert Tempo Change"), &MainClock::insert_new_tempo },
			       { N_ ("Insert Meter Change"), &MainClock::insert_new_meter } };
	for (Item const& i : items) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (_ (i.label)));
		mi->signal_activate ().connect (sigc::mem_fun (*this, i.fn));
		context_menu->append (*mi);
	}
	context_menu->show_all ();
	building_menu = was;
}

namespace {

// Falls back to samples when there are no hooks or no primary clock.
AudioClock::Mode
primary_mode ()
{
	ApplicationHooks* ui = ApplicationHooks::instance ();
	return ui && ui->primary_clock_ptr () ? ui->primary_clock_ptr ()->mode () : AudioClock::Samples;
}

} // namespace

// Returns an empty string without a session. Seconds are rounded to one decimal, so 72000 samples
// at 48000 Hz read 1.5.
std::string
MainClock::primary_time_text (SORREL::Session* s, SORREL::samplepos_t sample)
{
	if (!s) {
		return std::string ();
	}
	char buf[128];
	switch (primary_mode ()) {
	case AudioClock::Timecode: {
		Timecode::Time t;
		s->timecode ().timecode_time (sample, t);
		snprintf (buf, sizeof (buf), "%s", Timecode::timecode_format_time (t).c_str ());
		break;
	}
	case AudioClock::BBT: {
		SORREL::BBT_Time const b = s->tempo_map ().bbt_at_sample (sample);
		snprintf (buf, sizeof (buf), "%02u|%02u|%02u", b.bars, b.beats, b.ticks);
		break;
	}
	case AudioClock::MinSec:
		AudioClock::print_minsec (sample, buf, sizeof (buf), s->sample_rate ());
		break;
	case AudioClock::Seconds:
		snprintf (buf, sizeof (buf), "%.1f", (float) sample / (float) s->sample_rate ());
		break;
	default:
		snprintf (buf, sizeof (buf), "%lli", (long long) sample);
		break;
	}
	return buf;
}

// A span in bars, beats and ticks depends on where it lies, so that mode converts both ends and
// subtracts them. The other modes format end minus start.
std::string
MainClock::primary_duration_text (SORREL::Session* s, SORREL::samplepos_t start, SORREL::samplepos_t end)
{
	if (!s) {
		return std::string ();
	}
	char buf[128];
	SORREL::samplepos_t const length = end - start;
	switch (primary_mode ()) {
	case AudioClock::Timecode: {
		Timecode::Time t;
		s->timecode ().timecode_duration (length, t);
		snprintf (buf, sizeof (buf), "%s", Timecode::timecode_format_time (t).c_str ());
		break;
	}
	case AudioClock::BBT: {
		SORREL::TempoMap const& map = s->tempo_map ();
		SORREL::BBT_Time const sb = map.bbt_at_sample (start);
		SORREL::BBT_Time eb = map.bbt_at_sample (end);
		int const beats_per_bar = (int) map.meter_at_sample (start).divisions_per_bar ();
		int ticks = (int) eb.ticks - (int) sb.ticks;
		// Ticks borrow first, because that lowers the beat count the next subtraction uses.
		if (ticks < 0) {
			--eb.beats;
			ticks += (int) SORREL::BBT_Time::ticks_per_beat;
		}
		int beats = (int) eb.beats - (int) sb.beats;
		// With four beats per bar, 2|3|0 to 4|1|0 gives 1 - 3 = -2 beats; borrowing a bar makes
		// that 2 and leaves 3 - 2 = 1 bar, printed as 01|02|00.
		if (beats < 0) {
			--eb.bars;
			beats += beats_per_bar;
		}
		snprintf (buf, sizeof (buf), "%02u|%02u|%02u", eb.bars - sb.bars, (unsigned) beats, (unsigned) ticks);
		break;
	}
	case AudioClock::MinSec:
		AudioClock::print_minsec (length, buf, sizeof (buf), s->sample_rate ());
		break;
	case AudioClock::Seconds:
		snprintf (buf, sizeof (buf), "%.1f", (float) length / (float) s->sample_rate ());
		break;
	default:
		snprintf (buf, sizeof (buf), "%lli", (long long) length);
		break;
	}
	return buf;
}
