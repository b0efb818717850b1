/* AnalysisWindow: the averaged power spectra of what is selected in the
 * editor: the selected time ranges of each selected audio track (one row
 * per track, its ranges and channels pooled) or each selected audio
 * region (one row per region). The list names every row in its track's
 * colour with a "Show" tick; the graph draws the ticked ones.
 *
 * GUI thread only. An analysis reads the audio synchronously and blocks
 * the GUI until it ends; it holds the track-list lock, which the graph
 * takes to redraw. The rows own their results. */
#pragma once

#include <string>

#include <glibmm/threads.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/separator.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "sorrel/session_handle.h"

#include "analysis/fft_graph.h"

class FFTResult;

class AnalysisWindow : public Gtk::Window, public SORREL::SessionHandlePtr
{
public:
	AnalysisWindow ();
	~AnalysisWindow ();

	void set_rangemode ();
	void set_regionmode ();

	void track_list_row_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);

	void analyze ();
	void clear_tracklist ();

	struct TrackListColumns : public Gtk::TreeModel::ColumnRecord {
		TrackListColumns ()
		{
			add (trackname);
			add (visible);
			add (color);
			add (graph);
		}
		Gtk::TreeModelColumn<std::string> trackname;
		Gtk::TreeModelColumn<bool> visible;
		Gtk::TreeModelColumn<Gdk::Color> color;
		Gtk::TreeModelColumn<FFTResult*> graph;
	};

	/* what the graph reads */
	TrackListColumns const& track_columns () const { return tlcols; }
	Glib::RefPtr<Gtk::ListStore> track_list () const { return tlmodel; }
	bool track_list_ready () const { return track_list_ready_flag; }
	Glib::Threads::Mutex& track_list_lock () { return track_list_mutex; }

	/* for tests */
	FFTGraph& graph () { return fft_graph; }
	Gtk::Button& reanalyze_button () { return refresh_button; }
	Gtk::RadioButton& ranges_button () { return source_selection_ranges_rb; }
	Gtk::RadioButton& regions_button () { return source_selection_regions_rb; }
	Gtk::CheckButton& power_range_box () { return show_minmax_button; }
	Gtk::CheckButton& fit_box () { return show_normalized_button; }
	Gtk::CheckButton& proportional_box () { return show_proportional_button; }

private:
	void analyze_data (Gtk::Button*);
	void analyze_ranges (float* buf);
	void analyze_regions (float* buf);
	void add_row (std::string const& name, Gdk::Color const&, FFTResult*);

	void source_selection_changed (Gtk::RadioButton*);
	void show_minmax_changed ();
	void show_normalized_changed ();
	void show_proportional_changed ();

	Gtk::HBox hbox;
	Gtk::VBox vbox;

	Glib::RefPtr<Gtk::ListStore> tlmodel;
	TrackListColumns tlcols;
	Gtk::TreeView track_list_view;

	Gtk::Label source_selection_label;
	Gtk::RadioButton source_selection_ranges_rb;
	Gtk::RadioButton source_selection_regions_rb;

	Gtk::HSeparator hseparator1;

	Gtk::Button refresh_button;

	Gtk::CheckButton show_minmax_button;
	Gtk::CheckButton show_normalized_button;
	Gtk::CheckButton show_proportional_button;

	FFTGraph fft_graph;

	bool track_list_ready_flag;
	Glib::Threads::Mutex track_list_mutex;
};
