/*
 * Turns ranges into rows of a list model, and the exported rows back into the spans of
 * timespan_state. sync_with_manager has to run first: it sets that state and fills the rows, and
 * until then edits of rows and of the time format have no effect on it. Afterwards a cell written
 * by the user or by code emits the model's row_changed, and rows_changed rebuilds the spans and
 * emits ProfileChanged. _relabelling mutes that path while cells are rewritten in bulk. The
 * subclasses decide which ranges are listed and which of them count as exported.
 */
#include "export/export_timespan_selector.h"

#include <cstdio>
#include <ctime>
#include <sstream>
#include <stdexcept>

#include <glibmm/markup.h>

#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>

#include "horolog/timecode.h"
#include "sorrel/export_handler.h"
#include "sorrel/export_timespan.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_timecode.h"
#include "sorrel/tempo.h"

#include "config/i18n.h"

using namespace SORREL;

namespace {

// The sign is taken off first and put before the whole text, then hours, minutes and seconds are
// divided out in turn. At 48000 samples a second, 175752000 leaves 2952000 after 1 hour, 72000
// after 1 minute and 24000 after 1 second, which is 500 ms: 01:01:01.500.
std::string
minsec_text (int64_t when, samplecnt_t rate)
{
	if (rate <= 0) {
		return "Error!";
	}
	const bool neg = when < 0;
	uint64_t v = neg ? -when : when;
	const uint64_t h = v / (3600 * (uint64_t) rate);
	v -= h * 3600 * rate;
	const uint64_t m = v / (60 * (uint64_t) rate);
	v -= m * 60 * rate;
	const uint64_t sec = v / rate;
	v -= sec * rate;
	/* rounded: a last millisecond of 1000 is shown, not carried */
	const uint64_t ms = (v * 1000 + rate / 2) / rate;
	char buf[64];
	snprintf (buf, sizeof buf, "%s%02llu:%02llu:%02llu.%03llu", neg ? "-" : "", (unsigned long long) h,
		  (unsigned long long) m, (unsigned long long) sec, (unsigned long long) ms);
	return buf;
}

/* the combo's rows, in their order */
const ExportProfileManager::TimeFormat combo_formats[] = { ExportProfileManager::Timecode, ExportProfileManager::MinSec,
							   ExportProfileManager::BBT };

} // namespace

ExportTimespanSelector::ExportTimespanSelector (Session* session, ExportProfileManagerPtr manager, bool multi)
	: realtime_check (_ ("Realtime Export"))
	, profile_manager (manager)
	, show_times_label (_ ("Show Times as:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
{
	set_session (session);
	options_row.pack_start (show_times_label, false, false, 0);
	// These rows have to keep the order of combo_formats, because change_time_format uses the row
	// number as an index into it.
	format_combo.append_text (_ ("Timecode"));
	format_combo.append_text (_ ("Minutes:Seconds"));
	format_combo.append_text (_ ("Bars:Beats"));
	format_combo.set_active (0);
	options_row.pack_start (format_combo, false, false, 6);
	if (multi) {
		Gtk::Button* all = Gtk::manage (new Gtk::Button (_ ("Select All")));
		Gtk::Button* none = Gtk::manage (new Gtk::Button (_ ("Deselect All")));
		all->signal_clicked ().connect ([this] () { set_selection_state_of_all_timespans (true); });
		none->signal_clicked ().connect ([this] () { set_selection_state_of_all_timespans (false); });
		options_row.pack_start (*all, false, false, 6);
		options_row.pack_start (*none, false, false, 6);
	}
	options_row.pack_start (realtime_check, false, false, 6);
	if (_session) {
		// Set before signal_toggled is connected: toggle_realtime flips the session's setting, so
		// showing a setting of true here would turn it to false.
		realtime_check.set_active (_session->config.get_realtime_export ());
	}
	realtime_check.signal_toggled ().connect (sigc::mem_fun (*this, &ExportTimespanSelector::toggle_realtime));
	format_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportTimespanSelector::change_time_format));

	range_model = Gtk::ListStore::create (range_columns);
	range_tree.set_model (range_model);
	range_tree.append_column_editable ("", range_columns.selected);
	range_tree.append_column_editable (_ ("RT"), range_columns.realtime);
	range_tree.append_column (_ ("Range"), range_columns.name);
	{
		/* the name renames the range marker it stands for */
		Gtk::CellRendererText* name =
			dynamic_cast<Gtk::CellRendererText*> (range_tree.get_column_cell_renderer (2));
		name->property_editable () = true;
		name->signal_edited ().connect (sigc::mem_fun (*this, &ExportTimespanSelector::update_range_name));
		Gtk::CellRendererText* label = Gtk::manage (new Gtk::CellRendererText);
		Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn (_ ("Time Span"), *label));
		c->add_attribute (label->property_markup (), range_columns.label);
		c->set_sort_column (range_columns.start);
		range_tree.append_column (*c);
		range_tree.append_column (_ ("Length"), range_columns.length_text);
		range_tree.append_column (_ ("Creation Date"), range_columns.date_text);
		// Columns sort by the numbers behind them, not by their texts: as text, a length of 10
		// hours would come before one of 9. The indexes follow the order of the append calls
		// above.
		range_tree.get_column (2)->set_sort_column (range_columns.name);
		range_tree.get_column (4)->set_sort_column (range_columns.length_samples);
		range_tree.get_column (5)->set_sort_column (range_columns.created);
		range_tree.set_headers_visible (true);
	}
	if (!multi) {
		/* the one range is always exported */
		range_tree.get_column (0)->set_visible (false);
	}
	/* the session first, then by where they start */
	range_model->set_sort_func (range_columns.id,
				    [this] (Gtk::TreeModel::iterator const& a, Gtk::TreeModel::iterator const& b) {
					    // The id only singles out the session's row; the others compare by start.
					    // A session range starting at 96000 is still listed above a marker at 0.
					    const std::string ia = (*a)[range_columns.id];
					    const std::string ib = (*b)[range_columns.id];
					    const bool as = ia == "session";
					    const bool bs = ib == "session";
					    if (as != bs) {
						    return as ? -1 : 1;
					    }
					    const samplepos_t sa = (*a)[range_columns.start];
					    const samplepos_t sb = (*b)[range_columns.start];
					    return sa < sb ? -1 : (sa > sb ? 1 : 0);
				    });
	range_model->set_sort_column (range_columns.id, Gtk::SORT_ASCENDING);
	/* the model's own signal: a row changed by code counts too */
	range_model->signal_row_changed ().connect (
		[this] (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&) { rows_changed (); });

	/* one row always fits: the single range's list never scrolls */
	range_scroll.set_policy (multi ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER,
				 multi ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER);
	range_scroll.set_size_request (-1, 160);
	range_scroll.add (range_tree);
	pack_start (options_row, false, false, 0);
	pack_start (range_scroll, true, true, 6);
}

ExportTimespanSelector::~ExportTimespanSelector () {}

void
ExportTimespanSelector::sync_with_manager ()
{
	timespan_state = profile_manager->get_timespans ().front ();
	// Each cell written while filling emits row_changed. Unmuted, the first one would make
	// update_timespans clear the state's spans before set_selection_from_state has read them. One
	// rebuild and one ProfileChanged follow at the end instead.
	_relabelling = true;
	range_model->clear ();
	fill_range_list ();
	_relabelling = false;
	/* the spans follow the rows the page starts with */
	update_timespans ();
	ProfileChanged ();
}

void
ExportTimespanSelector::rows_changed ()
{
	if (_relabelling || !timespan_state) {
		return;
	}
	update_timespans ();
	ProfileChanged ();
}

void
ExportTimespanSelector::update_timespans ()
{
	if (!timespan_state || !_session) {
		return;
	}
	timespan_state->timespans->clear ();
	const bool realtime = _session->config.get_realtime_export ();
	bool mixed = false;
	for (Gtk::TreeModel::Row const& r : range_model->children ()) {
		if (exported (r)) {
			// The row's mark counts only while realtime is allowed, but the row keeps it: a marked
			// row gives a span that is not realtime when it is disallowed, and a realtime one once
			// it is allowed again.
			add_range_to_selection (r, r[range_columns.realtime] && realtime_allowed);
		}
		/* a row's own mark that differs from the session's shows as mixed */
		mixed = mixed || bool (r[range_columns.realtime]) != realtime;
	}
	// Rows that are not exported count here too: with the session's setting off, one marked row
	// among three is enough to show the check as mixed.
	realtime_check.set_inconsistent (mixed);
}

void
ExportTimespanSelector::add_range_to_selection (Gtk::TreeModel::Row const& r, bool realtime)
{
	ExportTimespanPtr span = get_export_handler (*_session)->add_timespan ();
	span->set_range (r[range_columns.start], r[range_columns.end]);
	span->set_name (r[range_columns.name]);
	span->set_range_id (r[range_columns.id]);
	span->set_realtime (realtime);
	timespan_state->timespans->push_back (span);
}

// s and e are sample positions, e being one past the last sample, so the length is e - s. _session
// is used unchecked, so fill_range_list has to test it first. The returned row stays valid when
// the sorted model moves it.
Gtk::TreeModel::Row
ExportTimespanSelector::add_row (std::string const& name, samplepos_t s, samplepos_t e, std::string const& id,
				 bool selected, time_t created)
{
	const TimeFormat f = time_format ();
	Gtk::TreeModel::Row r = *range_model->append ();
	r[range_columns.selected] = selected;
	r[range_columns.realtime] = _session->config.get_realtime_export ();
	r[range_columns.name] = name;
	r[range_columns.start] = s;
	r[range_columns.end] = e;
	r[range_columns.id] = id;
	r[range_columns.length_text] = length_text (e - s, f);
	r[range_columns.label] = Glib::Markup::escape_text (position_text (s, f)) + _ (" to ") +
				 Glib::Markup::escape_text (position_text (e, f));
	r[range_columns.length_samples] = e - s;
	r[range_columns.created] = (long) created;
	char date[64] = "";
	struct tm local;
	// A creation time of 0, or one that cannot be converted, leaves the date text empty.
	if (created > 0 && localtime_r (&created, &local)) {
		strftime (date, sizeof date, "%F %H:%M", &local);
	}
	r[range_columns.date_text] = date;
	return r;
}

void
ExportTimespanSelector::allow_realtime_export (bool allowed)
{
	if (allowed != realtime_allowed) {
		realtime_allowed = allowed;
		realtime_check.set_sensitive (allowed);
		update_timespans ();
	}
	if (Gtk::TreeViewColumn* c = range_tree.get_column (1)) {
		c->set_visible (allowed);
	}
}

void
ExportTimespanSelector::set_selection_state_of_all_timespans (bool yn)
{
	// Each write is a row change of its own, so the spans are rebuilt and ProfileChanged emitted
	// once per row, with partly changed selections in between.
	for (Gtk::TreeModel::Row r : range_model->children ()) {
		r[range_columns.selected] = yn;
	}
}

void
ExportTimespanSelector::update_range_name (Glib::ustring const& path, Glib::ustring const& name)
{
	Gtk::TreeModel::iterator i = range_model->get_iter (path);
	if (!i || !_session) {
		return;
	}
	const std::string id = (*i)[range_columns.id];
	// A row whose id belongs to no range marker, such as the session's, renames nothing in the
	// session. Its text still changes below, and through row_changed so does the name of its span.
	for (Location* l : _session->locations ()->list ()) {
		if (l->is_range_marker () && l->id ().to_s () == id) {
			l->set_name (name);
		}
	}
	(*i)[range_columns.name] = std::string (name);
}

/* the session's setting flips, and every range follows it */
void
ExportTimespanSelector::toggle_realtime ()
{
	if (!_session || _relabelling) {
		return;
	}
	// The new value comes from the session's setting, not from the check, which may disagree with
	// it. In that case set_active below emits toggled again, and _relabelling makes that inner
	// call return instead of flipping the setting back.
	const bool yn = !_session->config.get_realtime_export ();
	_session->config.set_realtime_export (yn);
	_relabelling = true;
	realtime_check.set_inconsistent (false);
	realtime_check.set_active (yn);
	_relabelling = false;
	// Written unmuted, so that the spans follow. With three rows going from off to on, the check
	// turns mixed after the first and second writes and plain again after the third.
	for (Gtk::TreeModel::Row r : range_model->children ()) {
		r[range_columns.realtime] = yn;
	}
}

ExportTimespanSelector::TimeFormat
ExportTimespanSelector::time_format () const
{
	return timespan_state ? timespan_state->time_format : ExportProfileManager::Timecode;
}

void
ExportTimespanSelector::change_time_format ()
{
	const int row = format_combo.get_active_row_number ();
	if (!timespan_state || row < 0 || row >= (int) (sizeof combo_formats / sizeof combo_formats[0])) {
		return;
	}
	timespan_state->time_format = combo_formats[row];
	const TimeFormat f = time_format ();
	_relabelling = true;
	for (Gtk::TreeModel::Row r : range_model->children ()) {
		// The texts are made anew from the stored samples, so switching formats back and forth
		// loses no precision.
		const samplepos_t s = r[range_columns.start];
		const samplepos_t e = r[range_columns.end];
		r[range_columns.length_text] = length_text (e - s, f);
		r[range_columns.label] = Glib::Markup::escape_text (position_text (s, f)) + _ (" to ") +
					 Glib::Markup::escape_text (position_text (e, f));
	}
	_relabelling = false;
}

void
ExportTimespanSelector::set_time_format_from_state ()
{
	// Samples has no row in the combo: with that format the combo stays where it is, while the
	// rows are still labelled in samples.
	for (int row = 0; row < (int) (sizeof combo_formats / sizeof combo_formats[0]); ++row) {
		if (combo_formats[row] == time_format () && format_combo.get_active_row_number () != row) {
			format_combo.set_active (row);
		}
	}
}

std::string
ExportTimespanSelector::position_text (samplepos_t when, TimeFormat f) const
{
	if (!_session) {
		return "Error!";
	}
	char buf[64];
	switch (f) {
	case ExportProfileManager::Timecode: {
		Timecode::Time t;
		_session->timecode ().timecode_time (when, t);
		snprintf (buf, sizeof buf, "%02u:%02u:%02u:%02u", t.hours, t.minutes, t.seconds, t.frames);
		return buf;
	}
	case ExportProfileManager::BBT: {
		const SORREL::BBT_Time b = _session->tempo_map ().bbt_at_sample (when);
		snprintf (buf, sizeof buf, "%03d|%02d|%04d", (int) b.bars, (int) b.beats, (int) b.ticks);
		return buf;
	}
	case ExportProfileManager::MinSec:
		return minsec_text (when, _session->nominal_sample_rate ());
	case ExportProfileManager::Samples:
		return std::to_string (when);
	}
	return "";
}

std::string
ExportTimespanSelector::length_text (samplecnt_t len, TimeFormat f) const
{
	// A range marker of no length is listed with an empty Length cell.
	if (len == 0 || !_session) {
		return "";
	}
	switch (f) {
	case ExportProfileManager::Timecode: {
		Timecode::Time t;
		_session->timecode ().timecode_duration (len, t);
		std::ostringstream o;
		o << (t.negative ? "-" : "") << t.hours << ":" << t.minutes << ":" << t.seconds << ":" << t.frames
		  << "." << t.subframes << " @" << t.rate << (t.drop ? " drop" : " nondrop");
		return o.str ();
	}
	default:
		return position_text (len, f);
	}
}

ExportTimespanSelectorMultiple::ExportTimespanSelectorMultiple (Session* session, ExportProfileManagerPtr manager)
	: ExportTimespanSelector (session, manager, true)
{
}

void
ExportTimespanSelectorMultiple::fill_range_list ()
{
	if (!timespan_state || !_session) {
		return;
	}
	/* the session's range is exported unless the state says otherwise */
	if (_session->ranges ().current_end_sample () > _session->ranges ().current_start_sample ()) {
		// The session may have no location for its range; the time is then 0 and the date cell
		// stays empty.
		Location const* range = _session->locations ()->session_range_location ();
		add_row (_session->name (), _session->ranges ().current_start_sample (),
			 _session->ranges ().current_end_sample (), "session", true, range ? range->timestamp () : 0);
	}
	for (Location* l : _session->locations ()->list ()) {
		/* every range marker, one of no length too */
		if (l->is_range_marker ()) {
			add_row (l->name (), l->start (), l->end (), l->id ().to_s (), false, l->timestamp ());
		}
	}
	set_selection_from_state ();
}

void
ExportTimespanSelectorMultiple::set_selection_from_state ()
{
	ExportProfileManager::TimespanList const& spans = *timespan_state->timespans;
	// With no spans in the state, the defaults from filling stay: the session checked, the markers
	// not. Otherwise the spans decide alone: if they hold just one marker's id, that row is
	// checked and the session's is unchecked. A span whose id has no row is gone after the rebuild
	// in sync_with_manager.
	if (!spans.empty ()) {
		for (Gtk::TreeModel::Row r : range_model->children ()) {
			r[range_columns.selected] = false;
			for (ExportTimespanPtr const& s : spans) {
				if (s->range_id () == std::string (r[range_columns.id])) {
					r[range_columns.selected] = true;
					r[range_columns.realtime] = s->realtime ();
				}
			}
		}
	}
	// This has to stay the last step of filling: choosing a combo row runs change_time_format,
	// which sets _relabelling back to false, and any cell written after that would reach
	// rows_changed.
	set_time_format_from_state ();
}

ExportTimespanSelectorSingle::ExportTimespanSelectorSingle (Session* session, ExportProfileManagerPtr manager,
							    std::string const& range_id)
	: ExportTimespanSelector (session, manager, false)
	, wanted_range_id (range_id)
{
}

void
ExportTimespanSelectorSingle::set_region (std::string const& name, samplepos_t start, samplepos_t end)
{
	// Only stored here; the row shows it after the next sync_with_manager. For the id "region"
	// this has to be called before that, or the row runs from 0 to 0.
	_region_name = name;
	_region_start = start;
	_region_end = end;
}

void
ExportTimespanSelectorSingle::fill_range_list ()
{
	if (!timespan_state || !_session) {
		return;
	}
	if (wanted_range_id == "region") {
		add_row (_region_name, _region_start, _region_end, "region", true);
	} else if (wanted_range_id == "selection") {
		// The end is moved one past the last sample: a selection from 0 to 47999 becomes a row
		// ending at 48000, with a length of 48000. Without a selection no row is added, so the
		// state ends up with no spans.
		if (profile_manager->has_selection_range ()) {
			/* the selection holds its last sample */
			add_row (_ ("selection"), profile_manager->selection_start (),
				 profile_manager->selection_end () + 1, "selection", true);
		}
	} else {
		// If no range marker has the wanted id, the list stays empty and nothing is exported.
		for (Location* l : _session->locations ()->list ()) {
			if (l->is_range_marker () && l->id ().to_s () == wanted_range_id) {
				add_row (l->name (), l->start (), l->end (), l->id ().to_s (), true, l->timestamp ());
				break;
			}
		}
	}
	set_time_format_from_state ();
}
