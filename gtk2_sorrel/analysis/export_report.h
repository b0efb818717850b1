/* ExportReport: the modal window that shows what the engine measured of
 * exported (or analysed) audio, one notebook page per file: file facts,
 * level and loudness figures, a short-term loudness histogram, waveforms
 * with a time axis and a spectrogram. With a session it auditions each
 * exported file; with "save-export-analysis-image" on it writes each
 * page as a PNG beside its file.
 *
 * The export dialog opens it after a finished, not aborted export whose
 * status holds analyses:
 *     ExportReport r (session, status); r.run ();
 * The images are drawn once, while the report is built.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/notebook.h>
#include <gtkmm/togglebutton.h>

#include "guikit/cairo_widget.h"
#include "kiln/signals.h"
#include "sorrel/export_analysis.h"
#include "sorrel/export_status.h"

#include "config/sorrel_dialog.h"

namespace Gtk {
class Table;
}
namespace Pango {
class Layout;
}

namespace SORREL {
class Session;
}

/* a finished image, shown at its own size */
class CimgArea : public Guikit::CairoWidget
{
public:
	CimgArea (Cairo::RefPtr<Cairo::ImageSurface> sf);

	Cairo::RefPtr<Cairo::ImageSurface> image () const { return _image; }

protected:
	virtual void background (cairo_t*, cairo_rectangle_t*);
	virtual void overlay (cairo_t*, cairo_rectangle_t*) {}
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);
	uint32_t background_color () { return 0; }

	void paint (cairo_t*, Cairo::RefPtr<Cairo::ImageSurface> const&);

	Cairo::RefPtr<Cairo::ImageSurface> _image;
};

/* an image over a timeline, with a playhead and click-to-seek */
class CimgPlayheadArea : public CimgArea
{
public:
	CimgPlayheadArea (Cairo::RefPtr<Cairo::ImageSurface> sf, float x0, float w, bool h = false);

	/* the fraction of the span clicked */
	sigc::signal<void, float> seek_playhead;

	/* a fraction of the span; -1 hides it */
	float playhead;
	float x_origin;
	float timeline_width;
	bool highlight;

protected:
	void overlay (cairo_t*, cairo_rectangle_t*);
	bool on_button_press_event (GdkEventButton*);
};

/* one channel's waveform in four renderings, two flags choose one */
class CimgWaveArea : public CimgPlayheadArea
{
public:
	CimgWaveArea (Cairo::RefPtr<Cairo::ImageSurface> sf, Cairo::RefPtr<Cairo::ImageSurface> log,
		      Cairo::RefPtr<Cairo::ImageSurface> rect, Cairo::RefPtr<Cairo::ImageSurface> logrect, float x0,
		      float w);

	Cairo::RefPtr<Cairo::ImageSurface> shown () const;

	bool logscale;
	bool rectified;

protected:
	void background (cairo_t*, cairo_rectangle_t*);

private:
	Cairo::RefPtr<Cairo::ImageSurface> _image_log;
	Cairo::RefPtr<Cairo::ImageSurface> _image_rectified;
	Cairo::RefPtr<Cairo::ImageSurface> _image_log_rectified;
};

class ExportReport : public SorrelDialog
{
public:
	typedef SORREL::AnalysisResults AnalysisMap;

	ExportReport (SORREL::Session*, SORREL::ExportStatusPtr);
	ExportReport (std::string const& title, AnalysisMap const&);
	~ExportReport ();

	int run ();

	/* for tests and callers that look inside */
	Gtk::Notebook& notebook () { return pages; }
	Gtk::Button* play () const { return play_button; }
	Gtk::Button* stop () const { return stop_button; }
	std::list<CimgWaveArea*> const& waveforms () const { return wave_areas; }
	std::list<CimgPlayheadArea*> playheads (int page) { return page_playheads[page]; }
	int auditioned_page () const { return audition_page; }
	/* the PNG written for each page, by page */
	std::map<int, std::string> const& images_written () const { return written_images; }
	/* the header lines of each page's PNG, as "caption value" lines */
	std::map<int, std::string> const& image_headers () const { return page_headers; }

	/* the figure texts, as "caption value" lines, for each page */
	std::map<int, std::string> const& figures () const { return page_figures; }

	void audition_active (bool);
	void audition_progress (long long position, long long length);
	void audition_seek (int page, float fraction);
	void play_audition ();
	void stop_audition ();

	static void draw_waveform (Cairo::RefPtr<Cairo::ImageSurface>&, Glib::RefPtr<Pango::Context>,
				   SORREL::ExportAnalysisPtr, unsigned channel, int margin, unsigned long width,
				   int label_width, int half_height, bool log, bool rectified);

private:
	struct AuditionInfo {
		std::string path;
		unsigned channels;
	};

	Gtk::Notebook pages;
	SORREL::Session* session;
	Gtk::Button* stop_button;
	Gtk::Button* play_button;
	Kiln::ScopedConnectionList session_connections;
	sigc::connection progress_poll;
	std::map<int, std::list<CimgPlayheadArea*>> page_playheads;
	std::map<int, AuditionInfo> audition_files;
	std::list<CimgWaveArea*> wave_areas;
	std::map<int, std::string> written_images;
	std::map<int, std::string> page_figures;
	std::map<int, std::string> page_headers;
	int audition_page;
	int current_page;

	/* what the report reads of an exported file's header */
	struct FileFacts {
		bool ok = false;
		unsigned channels = 0;
		int64_t length = 0;
		float rate = 0;
		int64_t timecode = 0;
		std::string format;
	};
	static FileFacts read_facts (std::string const& path, std::string& error);

	void init (AnalysisMap const&, bool with_file);
	/* one file's page; with_file goes false for good when its file cannot be read */
	void add_page (Glib::RefPtr<Pango::Layout> const&, std::string const& path, SORREL::ExportAnalysisPtr, int page,
		       bool& with_file);
	/* the file's rows of the page's table: its facts, or why there are none */
	FileFacts attach_file_facts (Gtk::Table&, std::string const& path, int page, double& rate_ratio);
	void connect_audition ();
	void on_response (int);
	void open_folder (std::string);
	void audition (std::string, unsigned, int);
	void hide_playheads (int page);
	void on_switch_page (GtkNotebookPage*, guint);
	void on_logscale_toggled (Gtk::ToggleButton*);
	void on_rectivied_toggled (Gtk::ToggleButton*);
	void poll_audition ();
};
