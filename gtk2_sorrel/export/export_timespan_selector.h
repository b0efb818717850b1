/* The export window's span page: the ranges the export may cover, a check
 * per range, each range's realtime mark, and how positions and lengths are
 * shown. It keeps no export state of its own: every change of the rows is
 * written into the profile manager's first time-span state (the spans the
 * export covers, in the rows' order) and announced on ProfileChanged.
 *
 * ExportTimespanSelectorMultiple offers the session range and the range
 * markers, any of them; ExportTimespanSelectorSingle offers one range (a
 * range marker, the time selection or a region), always exported.
 *
 * GUI thread only. */
#pragma once

#include <ctime>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "sorrel/export_profile_manager.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

class ExportTimespanSelector : public Gtk::VBox, public SORREL::SessionHandlePtr
{
public:
	typedef SORREL::ExportProfileManager::TimeFormat TimeFormat;

	/* multi: each range has a check, with buttons to set them all */
	ExportTimespanSelector (SORREL::Session*, SORREL::ExportProfileManagerPtr, bool multi);
	~ExportTimespanSelector () override;

	/* takes the manager's first time-span state afresh and refills the
	 * rows from it; throws when the manager has none */
	void sync_with_manager ();
	/* whether the channels chosen can be rendered at the engine's pace */
	virtual void allow_realtime_export (bool);

	/* a position and a length as the page shows them */
	std::string position_text (SORREL::samplepos_t, TimeFormat) const;
	std::string length_text (SORREL::samplecnt_t, TimeFormat) const;

	void set_selection_state_of_all_timespans (bool);
	/* renames the range marker the row stands for */
	void update_range_name (Glib::ustring const& path, Glib::ustring const& name);

	struct RangeCols : public Gtk::TreeModelColumnRecord {
		RangeCols ()
		{
			add (selected);
			add (name);
			add (start);
			add (end);
			add (id);
			add (length_text);
			add (realtime);
			add (label);
			add (date_text);
			add (created);
			add (length_samples);
		}
		Gtk::TreeModelColumn<bool> selected;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<SORREL::samplepos_t> start;
		Gtk::TreeModelColumn<SORREL::samplepos_t> end;
		/* a range marker's id; "session", "selection" or "region" for the others */
		Gtk::TreeModelColumn<std::string> id;
		Gtk::TreeModelColumn<std::string> length_text;
		Gtk::TreeModelColumn<bool> realtime;
		/* start and end in the chosen time format, as markup */
		Gtk::TreeModelColumn<std::string> label;
		/* when the range was made, in local time; empty for a range that
		 * is no location of the session (the selection, a region) */
		Gtk::TreeModelColumn<std::string> date_text;
		Gtk::TreeModelColumn<long> created;
		/* what the Length column sorts by */
		Gtk::TreeModelColumn<SORREL::samplecnt_t> length_samples;
	};
	RangeCols range_columns;
	Glib::RefPtr<Gtk::ListStore> range_model;
	/* columns: the check (hidden for a single range), "RT", the name, the
	 * span, its length, its creation date */
	Gtk::TreeView range_tree;
	Gtk::CheckButton realtime_check;
	Gtk::ComboBoxText format_combo;

	sigc::signal<void> ProfileChanged;

protected:
	virtual void fill_range_list () = 0;
	/* rebuilds the state's spans from the rows, in their order */
	virtual void update_timespans ();
	/* whether a row is exported */
	virtual bool exported (Gtk::TreeModel::Row const&) const = 0;

	/* created: seconds since the epoch, 0 when unknown */
	Gtk::TreeModel::Row add_row (std::string const& name, SORREL::samplepos_t start, SORREL::samplepos_t end,
				     std::string const& id, bool selected, time_t created = 0);
	void set_time_format_from_state ();

	SORREL::ExportProfileManagerPtr profile_manager;
	SORREL::ExportProfileManager::TimespanStatePtr timespan_state;
	bool realtime_allowed = true;

private:
	Gtk::HBox options_row;
	Gtk::Label show_times_label;
	Gtk::ScrolledWindow range_scroll;
	/* rewriting the texts is no change of what is exported */
	bool _relabelling = false;

	TimeFormat time_format () const;
	void toggle_realtime ();
	void change_time_format ();
	void rows_changed ();
	void add_range_to_selection (Gtk::TreeModel::Row const&, bool realtime);
};

class ExportTimespanSelectorMultiple : public ExportTimespanSelector
{
public:
	ExportTimespanSelectorMultiple (SORREL::Session*, SORREL::ExportProfileManagerPtr);

protected:
	void fill_range_list () override;
	bool exported (Gtk::TreeModel::Row const& r) const override { return r[range_columns.selected]; }

private:
	/* the rows of the spans the state holds are checked, when it holds any */
	void set_selection_from_state ();
};

class ExportTimespanSelectorSingle : public ExportTimespanSelector
{
public:
	/* range_id: a range marker's id, "selection" for the manager's
	 * selection range, or "region" for the range set_region gives */
	ExportTimespanSelectorSingle (SORREL::Session*, SORREL::ExportProfileManagerPtr, std::string const& range_id);

	void set_region (std::string const& name, SORREL::samplepos_t start, SORREL::samplepos_t end);

protected:
	void fill_range_list () override;
	bool exported (Gtk::TreeModel::Row const&) const override { return true; }

private:
	std::string wanted_range_id;
	std::string _region_name;
	SORREL::samplepos_t _region_start = 0;
	SORREL::samplepos_t _region_end = 0;
};
