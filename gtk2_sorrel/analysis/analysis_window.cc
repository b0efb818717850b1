/*
 * Turns the editor's selection into averaged spectra, shown as a list of rows beside a graph. An
 * analysis empties the list, reads the selected audio window by window into one FFTResult per
 * track or region, and stores each result in a row, which then owns it. The graph gets back at the
 * rows through the window pointer it is given. Two things guard that sharing: the track-list
 * mutex, held for a whole analysis, and a ready flag that keeps half-built lists from being drawn.
 */
#include "analysis/analysis_window.h"

#include <algorithm>
#include <vector>

#include "sorrel/audio_region.h"
#include "sorrel/io.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"

#include "analysis/fft_result.h"
#include "config/i18n.h"
#include "lanes/audio_region_view.h"
#include "lanes/public_editor.h"
#include "lanes/region_selection.h"
#include "lanes/route_time_axis.h"
#include "lanes/route_ui.h"
#include "lanes/selection.h"
#include "lanes/time_selection.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;

AnalysisWindow::AnalysisWindow ()
	: hbox (false, 0)
	, vbox (false, 0)
	, source_selection_label (_ ("Signal source"))
	, source_selection_ranges_rb (_ ("Selected ranges"))
	, source_selection_regions_rb (_ ("Selected regions"))
	, refresh_button (_ ("Re-analyze data"))
	, show_minmax_button (_ ("Show frequency power range"))
	, show_normalized_button (_ ("Fit dB range"))
	, show_proportional_button (_ ("Proportional Spectrum, -18dB"))
	, fft_graph (16384)
	, track_list_ready_flag (false)
{
	set_name (_ ("FFT analysis window"));
	set_title (_ ("Spectral Analysis"));

	tlmodel = Gtk::ListStore::create (tlcols);
	track_list_view.set_model (tlmodel);

	Gtk::CellRendererText* name_cell = Gtk::manage (new Gtk::CellRendererText);
	Gtk::TreeViewColumn* name_column = Gtk::manage (new Gtk::TreeViewColumn (_ ("Track")));
	name_column->pack_start (*name_cell, true);
	name_column->add_attribute (name_cell->property_text (), tlcols.trackname);
	/* each name in its track's colour */
	name_column->add_attribute (name_cell->property_foreground_gdk (), tlcols.color);
	name_column->set_expand (true);
	track_list_view.append_column (*name_column);

	track_list_view.append_column_editable (_ ("Show"), tlcols.visible);

	track_list_view.set_headers_visible (true);
	track_list_view.set_reorderable (false);
	track_list_view.get_selection ()->set_mode (Gtk::SELECTION_NONE);

	// The list store emits this for every cell that is set, not just for a user's tick, so the
	// handler relies on the ready flag to ignore rows being built.
	tlmodel->signal_row_changed ().connect (sigc::mem_fun (*this, &AnalysisWindow::track_list_row_changed));
	fft_graph.set_analysis_window (this);

	vbox.pack_start (track_list_view, true, true);
	vbox.pack_start (source_selection_label, false, false);

	// Made active before the second button joins its group, so that the pair starts with ranges
	// selected.
	source_selection_ranges_rb.set_active (true);
	Gtk::RadioButton::Group group = source_selection_ranges_rb.get_group ();
	source_selection_regions_rb.set_group (group);

	vbox.pack_start (source_selection_ranges_rb, false, false);
	vbox.pack_start (source_selection_regions_rb, false, false);

	source_selection_ranges_rb.signal_toggled ().connect (sigc::bind (
		sigc::mem_fun (*this, &AnalysisWindow::source_selection_changed), &source_selection_ranges_rb));
	source_selection_regions_rb.signal_toggled ().connect (sigc::bind (
		sigc::mem_fun (*this, &AnalysisWindow::source_selection_changed), &source_selection_regions_rb));

	refresh_button.set_name ("EditorGTKButton");
	refresh_button.signal_clicked ().connect (
		sigc::bind (sigc::mem_fun (*this, &AnalysisWindow::analyze_data), &refresh_button));
	vbox.pack_start (refresh_button, false, false, 10);

	vbox.pack_start (hseparator1, false, false);

	show_normalized_button.signal_toggled ().connect (
		sigc::mem_fun (*this, &AnalysisWindow::show_normalized_changed));
	show_minmax_button.signal_toggled ().connect (sigc::mem_fun (*this, &AnalysisWindow::show_minmax_changed));
	show_proportional_button.signal_toggled ().connect (
		sigc::mem_fun (*this, &AnalysisWindow::show_proportional_changed));
	vbox.pack_start (show_normalized_button, false, false);
	vbox.pack_start (show_minmax_button, false, false);
	vbox.pack_start (show_proportional_button, false, false);

	hbox.pack_start (vbox, false, false);
	hbox.pack_start (fft_graph, true, true);

	add (hbox);
	show_all ();
}

// Members are destroyed in reverse order of declaration, so the mutex would go before the graph
// does. That is why the graph is emptied and cut off from this window here.
AnalysisWindow::~AnalysisWindow ()
{
	/* the results and the graph's buffers go while the lock is still there */
	fft_graph.setWindowSize (0);
	fft_graph.set_analysis_window (nullptr);
}

void
AnalysisWindow::set_rangemode ()
{
	source_selection_ranges_rb.set_active (true);
}

void
AnalysisWindow::set_regionmode ()
{
	source_selection_regions_rb.set_active (true);
}

void
AnalysisWindow::track_list_row_changed (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&)
{
	if (track_list_ready_flag) {
		fft_graph.redraw ();
	}
}

void
AnalysisWindow::show_minmax_changed ()
{
	fft_graph.set_show_minmax (show_minmax_button.get_active ());
	fft_graph.redraw ();
}

void
AnalysisWindow::show_normalized_changed ()
{
	fft_graph.set_show_normalized (show_normalized_button.get_active ());
	fft_graph.redraw ();
}

void
AnalysisWindow::show_proportional_changed ()
{
	fft_graph.set_show_proportional (show_proportional_button.get_active ());
	fft_graph.redraw ();
}

void
AnalysisWindow::source_selection_changed (Gtk::RadioButton*)
{
	/* read when the next analysis starts */
}

void
AnalysisWindow::clear_tracklist ()
{
	/* the list no longer holds an analysis, and the row changes below
	 * must not redraw: the caller may hold the lock */
	track_list_ready_flag = false;
	for (Gtk::TreeModel::Row row : tlmodel->children ()) {
		// The cell is cleared before the result is deleted, so no row points at freed memory even
		// for a moment. Rows without a result are skipped.
		FFTResult* res = row[tlcols.graph];
		if (res) {
			row[tlcols.graph] = (FFTResult*) nullptr;
			delete res;
		}
	}
	tlmodel->clear ();
}

void
AnalysisWindow::analyze ()
{
	analyze_data (&refresh_button);
}

// Hands ownership of res to the new row; clear_tracklist() deletes it later. Each assignment emits
// a row change, so call this only while the ready flag is false.
void
AnalysisWindow::add_row (std::string const& name, Gdk::Color const& color, FFTResult* res)
{
	Gtk::TreeModel::Row row = *tlmodel->append ();
	row[tlcols.trackname] = name;
	row[tlcols.visible] = true;
	row[tlcols.color] = color;
	row[tlcols.graph] = res;
}

void
AnalysisWindow::analyze_data (Gtk::Button*)
{
	track_list_ready_flag = false;
	{
		// The inner block ends the lock before the redraw below: the graph takes the same mutex,
		// which is not recursive, and would block this thread forever.
		Glib::Threads::Mutex::Lock lm (track_list_mutex);
		clear_tracklist ();

		const int n = fft_graph.windowSize ();
		/* the engine's reads need no scratch buffers beside it */
		std::vector<float> buf (n);

		if (source_selection_ranges_rb.get_active ()) {
			analyze_ranges (buf.data ());
		} else if (source_selection_regions_rb.get_active ()) {
			analyze_regions (buf.data ());
		}
		// Set even when nothing was selected or there is no editor: an empty list is a finished
		// analysis too.
		track_list_ready_flag = true;
	}
	fft_graph.redraw ();
}

void
AnalysisWindow::analyze_ranges (float* buf)
{
	PublicEditor* ed = PublicEditor::instance ();
	if (!ed) {
		return;
	}
	Selection& s = ed->get_selection ();
	// The ranges and lanes are copied, so the loops do not walk the editor's own selection lists.
	std::list<SORREL::AudioRange> const ranges (s.time.begin (), s.time.end ());
	TrackViewList const lanes (s.tracks);
	const samplecnt_t n = fft_graph.windowSize ();

	for (TimeAxisView* tv : lanes) {
		boost::shared_ptr<SORREL::Playlist> pl = tv->playlist ();
		RouteUI* rui = dynamic_cast<RouteUI*> (tv);
		/* only audio tracks have audio to read */
		if (!pl || !rui || !rui->is_audio_track ()) {
			continue;
		}
		boost::shared_ptr<SORREL::Route> route = rui->route ();
		// Without audio inputs the count is 0: no window is analysed, but the track still gets its
		// row.
		const uint32_t channels = route->input () ? route->input ()->n_ports ().n_audio () : 0;

		FFTResult* res = fft_graph.prepareResult (rui->route_color (), route->name ());
		for (SORREL::AudioRange const& r : ranges) {
			// The end of a range is inclusive: 100 to 199 is 100 samples.
			const samplecnt_t length = r.end - r.start + 1;
			for (uint32_t c = 0; c < channels; ++c) {
				for (samplecnt_t x = 0; x < length;) {
					// The last window is usually shorter. With n = 16384 and a length of 40000 the
					// reads are 16384, 16384 and 7232, and the rest of the last window is filled
					// with silence so that stale samples do not enter the spectrum.
					const samplecnt_t want = x + n >= length ? length - x : n;
					/* a read that delivers nothing would never end the pass */
					if (!pl->read (buf, r.start + x, want, c, true)) {
						break;
					}
					std::fill (buf + want, buf + n, 0.f);
					res->analyzeWindow (buf);
					x += want;
				}
			}
		}
		// Called once all ranges and channels have been added to the one result, and before the
		// row is made.
		res->finalize ();
		add_row (route->name (), rui->route_color (), res);
	}
}

void
AnalysisWindow::analyze_regions (float* buf)
{
	PublicEditor* ed = PublicEditor::instance ();
	if (!ed) {
		return;
	}
	RegionSelection const rs (ed->get_selection ().regions);
	const samplecnt_t n = fft_graph.windowSize ();

	for (RegionView* rv : rs) {
		// Regions of another kind are left out, since there is no audio to transform.
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		if (!arv) {
			continue;
		}
		RouteTimeAxisView* rtav = dynamic_cast<RouteTimeAxisView*> (&arv->get_time_axis_view ());
		boost::shared_ptr<SORREL::AudioRegion> ar = arv->audio_region ();
		if (!rtav || !ar) {
			continue;
		}

		FFTResult* res = fft_graph.prepareResult (rtav->color (), arv->get_item_name ());
		const samplecnt_t length = ar->length ();
		for (uint32_t c = 0; c < ar->n_channels (); ++c) {
			for (samplecnt_t x = 0; x < length;) {
				const samplecnt_t want = x + n >= length ? length - x : n;
				std::fill (buf, buf + want, 0.f);
				// The position is on the timeline, hence the region's own position plus the offset
				// x.
				const samplecnt_t got = ar->read_at (buf, ar->position () + x, want, c);
				if (got <= 0) {
					break;
				}
				std::fill (buf + got, buf + n, 0.f);
				res->analyzeWindow (buf);
				// Advances by what was delivered and not by what was asked: after 10000 samples
				// out of 16384 the next window starts at 10000. The check for zero or less above
				// keeps this loop from standing still.
				x += got;
			}
		}
		res->finalize ();
		add_row (arv->get_item_name (), rtav->color (), res);
	}
}
