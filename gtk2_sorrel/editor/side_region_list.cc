/*
 * Shows regions as rows of a sorted tree store and passes the selected rows on to the canvas. The
 * store outlives each detachment from the view: clear, refill and the freeze and thaw pair take
 * the model off, change or unsort the rows, and attach it again. Selection changes go to the
 * owner's hook, or straight to the canvas without one, and the connection is blocked wherever the
 * list's own work would look like a choice of the user's. Position text follows the primary
 * clock's mode.
 */
#include "editor/side_region_list.h"

#include <cmath>
#include <cstdio>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "guikit/gtk_ui.h"
#include "horolog/timecode.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_timecode.h"
#include "sorrel/tempo.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/selection_rules.h"
#include "lanes/selection.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"

using namespace SORREL;
using boost::shared_ptr;

int
primary_clock_mode ()
{
	ApplicationHooks* ui = ApplicationHooks::instance ();
	if (!ui || !ui->primary_clock_ptr ()) {
		return AudioClock::Timecode;
	}
	return ui->primary_clock_ptr ()->mode ();
}

void
format_list_position (Session const& s, int mode, samplepos_t pos, char* buf, size_t bufsize, bool plain,
		      char const* who)
{
	// With no room even for the terminator nothing is written, and a negative position is not
	// reported either.
	if (bufsize == 0) {
		return;
	}
	if (pos < 0) {
		Kiln::error << string_compose (_ ("%1::format_position: negative timecode position: %2"), who, pos)
			    << endmsg;
		snprintf (buf, bufsize, "invalid");
		return;
	}
	switch (mode) {
	case AudioClock::BBT: {
		BBT_Time const bbt = s.tempo_map ().bbt_at_sample (pos);
		snprintf (buf, bufsize, plain ? "%03d|%02d|%04d" : "(%03d|%02d|%04d)", (int) bbt.bars, (int) bbt.beats,
			  (int) bbt.ticks);
		break;
	}
	case AudioClock::MinSec: {
		/* single precision, as the lists have always shown it */
		samplecnt_t const rate = s.sample_rate ();
		float const r = (float) rate;
		// Hours, then minutes, are taken off pos and the rest is the seconds. At 48000 a position
		// of 175752000 gives 1 hour and leaves 2952000, which gives 1 minute and leaves 72000, or
		// 1.5 seconds: 01:01:01.500.
		int const hours = (int) floorf ((float) pos / (3600.0f * r));
		pos -= (samplepos_t) (floorf ((float) (hours * rate)) * 3600);
		int const mins = (int) floorf ((float) pos / (60.0f * r));
		pos -= (samplepos_t) (floorf ((float) (mins * rate)) * 60);
		float const secs = (float) pos / r;
		snprintf (buf, bufsize, plain ? "%02d:%02d:%06.3f" : "(%02d:%02d:%06.3f)", hours, mins, secs);
		break;
	}
	case AudioClock::Seconds:
		snprintf (buf, bufsize, plain ? "%.1f" : "(%.1f)", (float) pos / (float) s.sample_rate ());
		break;
	case AudioClock::Samples:
		snprintf (buf, bufsize, plain ? "%lld" : "(%lld)", (long long) pos);
		break;
	// Modes without a case of their own, Timecode among them, are shown as timecode.
	default: {
		Timecode::Time tc;
		s.timecode ().timecode_time (pos, tc);
		snprintf (buf, bufsize, plain ? "%02d:%02d:%02d:%02d" : "(%02d:%02d:%02d:%02d)", (int) tc.hours,
			  (int) tc.minutes, (int) tc.seconds, (int) tc.frames);
		break;
	}
	}
}

// The two columns are kept as references and who as a bare pointer, so the caller's column record
// and string must outlive the list.
SideRegionList::SideRegionList (Editor* e, Gtk::TreeModel::ColumnRecord const& columns, RegionColumn const& region,
				Gtk::TreeModelColumn<std::string> const& name, char const* view_name, char const* who,
				Hooks hooks)
	: _editor (e)
	, _region (region)
	, _name (name)
	, _who (who)
	, _hooks (std::move (hooks))
	, _store (Gtk::TreeStore::create (columns))
{
	_view.set_size_request (100, -1);
	_view.set_rules_hint (true);
	_view.set_name (view_name);
	_view.set_enable_search (false);
	_store->set_sort_column (_name, Gtk::SORT_ASCENDING);

	// Fixed height mode accepts only columns of fixed sizing, which add_text_column sets before it
	// appends one.
	_view.set_fixed_height_mode (true);
	_view.set_model (_store);
	_view.set_headers_visible (true);
	_view.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	_view.add_object_drag (_region.index (), "regions");

	_scrolled_window.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_scrolled_window.add (_view);

	_selection_changed_connection = _view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &SideRegionList::selection_changed));
	// A lambda is not tracked through sigc::trackable as mem_fun is, so the destructor has to
	// disconnect this connection itself.
	_clock_mode_connection = AudioClock::ModeChanged.connect ([this] () {
		if (_hooks.clock_mode_changed) {
			_hooks.clock_mode_changed ();
		}
	});
	// Without an editor there are no bulk edits to follow, and freeze and thaw are not connected.
	if (_editor) {
		Guikit::UI* gui = Guikit::UI::instance ();
		_editor->RegionBulkEditStart.connect (
			_bulk_edit_start_connection, invalidator (*this), [this] () { freeze (); }, gui);
		_editor->RegionBulkEditEnd.connect (
			_bulk_edit_end_connection, invalidator (*this), [this] () { thaw (); }, gui);
	}
}

SideRegionList::~SideRegionList ()
{
	_clock_mode_connection.disconnect ();
}

int
SideRegionList::text_width (char const* text)
{
	Glib::RefPtr<Pango::Layout> l = _view.create_pango_layout (text);
	int width, height;
	l->get_pixel_size (width, height);
	return width;
}

void
SideRegionList::set_header (Gtk::TreeViewColumn* c, char const* header, char const* tip, float xalign)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (header));
	l->set_alignment (xalign, 0.5);
	l->set_tooltip_text (tip);
	l->show ();
	c->set_widget (*l);
	c->set_alignment (xalign);
}

SideRegionList::TextColumn
SideRegionList::add_text_column (char const* header, char const* tip, Gtk::TreeModelColumn<std::string> const& text,
				 int width, float xalign, bool expand, bool markup)
{
	Gtk::CellRendererText* cell = Gtk::manage (new Gtk::CellRendererText);
	Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn ("", *cell));
	if (markup) {
		c->add_attribute (cell->property_markup (), text);
	} else {
		c->add_attribute (cell->property_text (), text);
	}
	cell->property_xalign () = xalign;
	// Sizing has to be fixed before append_column below, or the view in fixed height mode refuses
	// the column.
	c->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	c->set_fixed_width (std::max (width, 10));
	c->set_expand (expand);
	set_header (c, header, tip, xalign);
	_view.append_column (*c);
	return TextColumn { c, cell };
}

// The callbacks are copied into the handlers and so may be temporaries, but editing and entry_name
// are kept as pointers and must stay valid as long as the cell can be edited.
void
SideRegionList::edit_in_place (Gtk::CellRendererText* cell, Gtk::CellEditable** editing, char const* entry_name,
			       std::function<std::string (Region const&)> current,
			       std::function<void (std::string const&, std::string const&)> edited)
{
	cell->property_editable () = true;
	cell->signal_edited ().connect (
		[edited] (Glib::ustring const& path, Glib::ustring const& text) { edited (path, text); });
	cell->signal_editing_started ().connect (
		[this, editing, entry_name, current] (Gtk::CellEditable* ce, Glib::ustring const& path) {
			*editing = ce;
			if (Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (ce)) {
				e->set_name (entry_name);
				// A path that leads to no region leaves the entry with the text it opened with.
				if (shared_ptr<Region> r = region_at (Gtk::TreeModel::Path (path))) {
					e->set_text (current (*r));
				}
			}
		});
}

shared_ptr<Region>
SideRegionList::region_at (Gtk::TreeModel::Path const& path) const
{
	// Looks in the store and not in the view, so it also works while the model is detached. A path
	// past the rows gives an empty pointer.
	Gtk::TreeModel::iterator i = _store->get_iter (path);
	return i ? shared_ptr<Region> ((*i)[_region]) : shared_ptr<Region> ();
}

shared_ptr<Region>
SideRegionList::get_single_selection () const
{
	std::vector<Gtk::TreeModel::Path> const rows = _view.get_selection ()->get_selected_rows ();
	if (rows.size () != 1) {
		return shared_ptr<Region> ();
	}
	return region_at (rows.front ());
}

std::vector<shared_ptr<Region>>
SideRegionList::selected_regions () const
{
	std::vector<shared_ptr<Region>> regions;
	for (Gtk::TreeModel::Path const& p : _view.get_selection ()->get_selected_rows ()) {
		if (shared_ptr<Region> r = region_at (p)) {
			regions.push_back (r);
		}
	}
	return regions;
}

void
SideRegionList::select_on_canvas (shared_ptr<Region> const& r)
{
	// Blocked so that a canvas selection reflected in the list does not come back as a new choice.
	// The block is a flag and not a count: the handler is live after this call even if it was
	// blocked before.
	_selection_changed_connection.block (true);
	_editor->selection_rules ().set_selected_regionview_from_region_list (r, Selection::Add);
	_selection_changed_connection.block (false);
}

void
SideRegionList::select_rows_on_canvas ()
{
	// Regions are only added below, so those of rows no longer selected must be cleared first.
	_editor->get_selection ().clear_regions (true);
	for (shared_ptr<Region> const& r : selected_regions ()) {
		select_on_canvas (r);
	}
}

void
SideRegionList::selection_changed ()
{
	if (_hooks.selection_changed) {
		_hooks.selection_changed ();
	} else {
		select_rows_on_canvas ();
	}
}

void
SideRegionList::clear ()
{
	// Detached first, so the view does not follow the removal row by row.
	_view.set_model (Glib::RefPtr<Gtk::TreeStore> ());
	_store->clear ();
	_view.set_model (_store);
}

void
SideRegionList::refill (std::function<void ()> const& fill, bool keep_sort)
{
	int sort_col;
	Gtk::SortType order;
	// The sort is read before it is switched off below. When keep_sort is false, or the store has
	// no sort column, sort_col and order stay unset and are not used.
	bool const sorted = keep_sort && _store->get_sort_column_id (sort_col, order);

	_view.set_model (Glib::RefPtr<Gtk::TreeStore> ());
	_store->clear ();
	// Unsorted while filling, so a new row is not moved into place one at a time; the sort set
	// afterwards orders them all at once.
	_store->set_sort_column (-2, Gtk::SORT_ASCENDING);
	fill ();
	if (sorted) {
		_store->set_sort_column (sort_col, order);
	} else {
		_store->set_sort_column (_name, Gtk::SORT_ASCENDING);
	}
	_view.set_model (_store);
}

void
SideRegionList::format_position (Session const* s, samplepos_t pos, char* buf, size_t bufsize, bool plain) const
{
	if (!s) {
		// Without a session the text is empty, and a buffer of size 0 is left untouched.
		snprintf (buf, bufsize, "%s", "");
		return;
	}
	format_list_position (*s, primary_clock_mode (), pos, buf, bufsize, plain, _who);
}

void
SideRegionList::freeze ()
{
	// Only the detaching is covered by the block; the handler is live again during the bulk edit.
	_selection_changed_connection.block (true);
	_view.set_model (Glib::RefPtr<Gtk::TreeStore> ());
	_selection_changed_connection.block (false);
	_store->set_sort_column (-2, Gtk::SORT_ASCENDING);
}

void
SideRegionList::thaw ()
{
	// Sorted before the model returns to the view, so the reordering happens off the screen. The
	// order is by name, whatever it was before freeze.
	_store->set_sort_column (_name, Gtk::SORT_ASCENDING);
	_selection_changed_connection.block (true);
	_view.set_model (_store);
	// Called with the model attached and the handler still blocked, so the owner can restore
	// selected rows without changing the canvas.
	if (_hooks.thawed) {
		_hooks.thawed ();
	}
	_selection_changed_connection.block (false);
}
