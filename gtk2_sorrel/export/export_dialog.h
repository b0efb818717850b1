/* The export window: which spans of the timeline, which channels, in
 * which file format and under which name, with presets of all of that;
 * the engine's export handler writes the files while the window shows
 * its progress. The kind of export (the session, a range marker, the time
 * selection, one region, or stems) decides what the span and channel pages
 * offer. GUI thread only. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxentrytext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "kiln/signals.h"
#include "sorrel/export_format_base.h"
#include "sorrel/export_profile_manager.h"
#include "sorrel/types.h"

#include "config/sorrel_dialog.h"
#include "export/export_file_notebook.h"
#include "export/export_filename_selector.h"
#include "export/export_format_selector.h"
#include "export/export_preset_selector.h"
#include "export/export_timespan_selector.h"

class PortExportChannelSelector;
class PublicEditor;
class RegionExportChannelSelector;
class TrackExportChannelSelector;
class SoundcloudExportSelector;
class XMLNode;

namespace SORREL {
class AudioPort;
class AudioRegion;
class AudioTrack;
class ExportChannel;
class ExportChannelConfiguration;
class ExportStatus;
class Route;
} // namespace SORREL

class ExportDialog : public SorrelDialog
{
public:
	/* the engine's kinds: the window only hands it to the profile manager and compares it */
	typedef SORREL::ExportProfileManager::ExportType ExportType;
	static constexpr ExportType SessionExport = SORREL::ExportProfileManager::SessionExport;
	static constexpr ExportType RangeMarkerExport = SORREL::ExportProfileManager::RangeMarkerExport;
	static constexpr ExportType TimeSelectionExport = SORREL::ExportProfileManager::TimeSelectionExport;
	static constexpr ExportType SingleRegionExport = SORREL::ExportProfileManager::SingleRegionExport;
	static constexpr ExportType StemsExport = SORREL::ExportProfileManager::StemsExport;

	/* range_id: the range marker's id for RangeMarkerExport; region_span and
	 * region_track: the region's extent and its track for SingleRegionExport */
	ExportDialog (PublicEditor&, std::string const& title, ExportType);
	~ExportDialog () override;

	void set_range_id (std::string const& id) { _range_id = id; }
	void set_region (std::string const& name, SORREL::samplepos_t start, SORREL::samplepos_t end,
			 boost::shared_ptr<SORREL::Route> track);
	/* an audio region: its source page offers its contents or its track's output */
	void set_region (boost::shared_ptr<SORREL::AudioRegion const>, boost::shared_ptr<SORREL::Route> track);

	void set_session (SORREL::Session*) override;

	/* the errors that block Export and the warnings, as shown, and the
	 * notice of files that would be overwritten while it is shown */
	std::string warning_text () const;
	/* the files that would be overwritten: folder, then the name in bold */
	std::string const& overwrite_markup () const { return _overwrite_markup; }
	Gtk::Button& overwrite_list_button () { return _overwrite_list_button; }
	Gtk::ProgressBar& progress_bar () { return _progress; }
	/* the file paths the export would write */
	std::vector<std::string> planned_paths () const;
	/* what the last export did not do; empty when it wrote everything */
	std::string const& failure () const { return _failure; }

	/* the file pages' controls, of the page shown (the first after
	 * set_session), for its format and name; the spans and the channels
	 * (the rows hold a check in column 0 and a name in 1) */
	ExportFileNotebook& file_notebook () { return _file_notebook; }
	ExportFileNotebook::FilePage& file_page () const { return *_file_notebook.current_file_page (); }
	Gtk::ComboBoxText& type_combo () { return file_page ().type_combo (); }
	Gtk::ComboBoxText& depth_combo () { return file_page ().depth_combo (); }
	Gtk::ComboBoxText& rate_combo () { return file_page ().rate_combo (); }
	Gtk::ComboBoxText& dither_combo () { return file_page ().dither_combo (); }
	Gtk::CheckButton& normalize_button () { return file_page ().normalize_button (); }
	/* by the sample peak (dBFS) or by the loudness (LUFS) */
	Gtk::ComboBoxText& normalize_mode_combo () { return file_page ().normalize_mode_combo (); }
	Gtk::SpinButton& normalize_spin () { return file_page ().normalize_spin (); }
	Gtk::SpinButton& true_peak_spin () { return file_page ().true_peak_spin (); }
	Gtk::Entry& folder_entry () { return filename_selector ().folder_entry (); }
	Gtk::Entry& label_entry () { return filename_selector ().label_entry (); }
	Gtk::CheckButton& span_name_button () { return filename_selector ().timespan_button (); }
	/* the folder and the components of the files' names */
	ExportFilenameSelector& filename_selector () { return file_page ().get_filename_selector (); }
	Gtk::CheckButton& analyse_button () { return file_page ().analyse_button (); }
	/* shown for the file types that carry tags */
	Gtk::CheckButton& tag_button () { return file_page ().tag_button (); }
	Gtk::Entry& command_entry () { return file_page ().command_entry (); }
	/* the online upload's options, shown only while a page asks to upload */
	SoundcloudExportSelector& upload_box () const { return *_upload_box; }
	/* the page's format profiles, edited in the format profile editor */
	ExportFormatSelector& format_selector () { return file_page ().get_format_selector (); }
	ExportPresetSelector& preset_selector () { return _preset_selector; }
	Gtk::ComboBoxEntry& preset_combo () { return _preset_selector.combo (); }
	Gtk::Button& preset_save_button () { return _preset_selector.save_button (); }
	Gtk::Button& preset_remove_button () { return _preset_selector.remove_button (); }
	Gtk::Button& preset_new_button () { return _preset_selector.new_button (); }
	Gtk::Button* export_button () const { return _export_button; }
	/* the span page and its parts */
	ExportTimespanSelector& timespan_selector () const { return *_timespan_selector; }
	Glib::RefPtr<Gtk::ListStore> span_rows () const { return _timespan_selector->range_model; }
	/* the span rows' realtime mark, and the session's own setting */
	Gtk::TreeModelColumn<bool> const& span_realtime_column () const
	{
		return _timespan_selector->range_columns.realtime;
	}
	Gtk::CheckButton& realtime_button () { return _timespan_selector->realtime_check; }
	/* how the span page shows positions and lengths */
	typedef ExportTimespanSelector::TimeFormat TimeFormat;
	static constexpr TimeFormat Timecode = SORREL::ExportProfileManager::Timecode;
	static constexpr TimeFormat MinSec = SORREL::ExportProfileManager::MinSec;
	static constexpr TimeFormat BBT = SORREL::ExportProfileManager::BBT;
	static constexpr TimeFormat Samples = SORREL::ExportProfileManager::Samples;
	Gtk::ComboBoxText& time_format_combo () { return _timespan_selector->format_combo; }
	Gtk::TreeView& span_view () { return _timespan_selector->range_tree; }
	/* a position and a length as the span page shows them */
	std::string position_text (SORREL::samplepos_t when, TimeFormat f) const
	{
		return _timespan_selector->position_text (when, f);
	}
	std::string length_text (SORREL::samplecnt_t len, TimeFormat f) const
	{
		return _timespan_selector->length_text (len, f);
	}
	void set_all_spans (bool use) { _timespan_selector->set_selection_state_of_all_timespans (use); }
	void rename_span (Glib::ustring const& path, Glib::ustring const& name)
	{
		_timespan_selector->update_range_name (path, name);
	}
	/* a region's page without an audio region to read: its track's output */
	Glib::RefPtr<Gtk::ListStore> channel_rows () const { return _channels; }
	/* a region's source page; null for other exports */
	RegionExportChannelSelector* region_selector () const { return _region_selector.get (); }
	/* the channel page of the session, range and selection exports */
	PortExportChannelSelector* port_selector () const { return _port_selector.get (); }
	/* the channel page of a stem export */
	TrackExportChannelSelector* track_selector () const { return _track_selector.get (); }
	/* the channel configurations the pages edit: one set of files each */
	SORREL::ExportProfileManagerPtr profile_manager () const { return _profile_manager; }

	/* the buttons' responses; pressing a button runs its handler after
	 * the response, so a caller's run ends when the handler returns */
	static const int RESPONSE_EXPORT = 1;
	static const int RESPONSE_CANCEL = 2;

protected:
	void on_response (int) override;

private:
	struct ChannelCols : public Gtk::TreeModelColumnRecord {
		ChannelCols ()
		{
			add (use);
			add (name);
			add (route);
			add (port);
		}
		Gtk::TreeModelColumn<bool> use;
		Gtk::TreeModelColumn<std::string> name;
		/* stems and regions: the whole route; otherwise one port of the mix */
		Gtk::TreeModelColumn<boost::weak_ptr<SORREL::Route>> route;
		Gtk::TreeModelColumn<boost::weak_ptr<SORREL::AudioPort>> port;
	};

	PublicEditor& _editor;
	ExportType _type;
	std::string _range_id;
	std::string _region_name;
	SORREL::samplepos_t _region_start = 0;
	SORREL::samplepos_t _region_end = 0;
	boost::weak_ptr<SORREL::Route> _region_track;
	boost::shared_ptr<SORREL::AudioRegion const> _region;
	std::unique_ptr<RegionExportChannelSelector> _region_selector;
	SORREL::ExportProfileManagerPtr _profile_manager;
	std::unique_ptr<ExportTimespanSelector> _timespan_selector;
	std::unique_ptr<PortExportChannelSelector> _port_selector;
	std::unique_ptr<TrackExportChannelSelector> _track_selector;
	std::string _failure;
	bool _exporting = false;
	/* set once the pages are filled: from then on a change is the user's */
	bool _setup_complete = false;

	Gtk::Notebook _notebook;
	Gtk::VBox _file_page;
	ExportPresetSelector _preset_selector;
	ExportFileNotebook _file_notebook;
	boost::shared_ptr<SoundcloudExportSelector> _upload_box;
	Kiln::ScopedConnectionList _upload_connections;

	Kiln::ScopedConnectionList _session_connections;
	ChannelCols _channel_cols;
	Glib::RefPtr<Gtk::ListStore> _channels;
	Gtk::TreeView _channel_view;

	Gtk::VBox _warning_area;
	Gtk::VBox _progress_area;
	Gtk::HBox _warning_row;
	Gtk::Label _warning_label;
	std::string _warning_markup;
	Gtk::HBox _overwrite_row;
	Gtk::Label _overwrite_notice;
	Gtk::Button _overwrite_list_button;
	std::string _overwrite_markup;
	Gtk::ProgressBar _progress;
	sigc::connection _progress_timer;
	float _last_fraction = 0;
	Gtk::Button* _cancel_button = nullptr;
	Gtk::Button* _export_button = nullptr;

	void build_pages ();
	void fill_channels ();
	/* a region's track outputs, as their rows are checked, into the manager */
	void sync_region_channels ();
	void update_warnings_and_example_filename ();
	void update_realtime_selection ();
	void parameter_changed (std::string const&);
	/* a choice of the pages changed */
	void edited ();
	void maybe_set_session_dirty ();
	/* the first file an output would write, or empty */
	std::string sample_filename (SORREL::ExportProfileManager::FormatStatePtr,
				     SORREL::ExportProfileManager::FilenameStatePtr) const;
	void add_error (std::string const&);
	void add_warning (std::string const&);
	void show_conflicting_files ();
	void do_export ();
	/* Cancel, and Stop Export while one runs */
	void close_dialog ();
	/* the export could not be started or ended in an error */
	void notify_errors (bool force);
	bool progress_timeout ();
	void run_progress (boost::shared_ptr<SORREL::ExportStatus>);
	/* files: the paths the export wrote */
	void write_mixer_pictures (std::vector<std::string> const& files);
	void soundcloud_upload_progress (double total, double now, std::string title);

	/* the settings and name of an output the window adds */
	SORREL::ExportFormatSpecPtr default_format () const;
	SORREL::ExportFilenamePtr default_filename () const;

	/* the configuration the region's source page fills; empty without that page */
	boost::shared_ptr<SORREL::ExportChannelConfiguration> region_channels () const;

	/* the part of a preset that the window holds: each page's format
	 * controls, the spans and channels chosen and the channel grid */
	void save_preset_part (XMLNode&) const;
	void load_preset_part (XMLNode const&, bool outputs);
};

/* The narrower exports. Each gives the window its title and kind and what
 * that kind exports; the pages, the checks and the run are the base's. */

/* one file per chosen track or bus, over any of the spans */
class StemExportDialog : public ExportDialog
{
public:
	StemExportDialog (PublicEditor&);
};

/* the one range marker whose location id (as text) is given */
class ExportRangeDialog : public ExportDialog
{
public:
	ExportRangeDialog (PublicEditor&, std::string range_id);
};

/* the first range of the editor's time selection */
class ExportSelectionDialog : public ExportDialog
{
public:
	ExportSelectionDialog (PublicEditor&);
};

/* one audio region, from its position over its length, read through the
 * track whose lane shows it; both must outlive the window */
class ExportRegionDialog : public ExportDialog
{
public:
	ExportRegionDialog (PublicEditor&, SORREL::AudioRegion const&, SORREL::AudioTrack&);
};
