/* The format profile editor: edits one export format specification in
 * place through the engine's format manager. The compatibility, quality,
 * file-format, sample-rate, sample-format and dither lists mirror the
 * manager's items (a red row no longer fits the other choices); the other
 * controls write their value at once. Cancel puts back the state the
 * profile had when the editor opened. GUI thread only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>
#include <gtkmm/treeview.h>

#include "kiln/scoped_connections.h"
#include "sorrel/any_time.h"
#include "sorrel/export_format_manager.h"

#include "config/sorrel_dialog.h"
#include "transport/audio_clock.h"

/* A forward declaration is enough here, because the class below refers to an XMLNode only through
   a reference. */
class XMLNode;

/* Built on the stack for one run() by ExportFormatSelector::open_edit_dialog(), which takes
   RESPONSE_APPLY as saved and any other response, closing the window included, as cancelled. The
   profile is shared with the caller, not copied, so an edit shows through the other pointers to it
   while the dialog is still open. */
class ExportFormatDialog : public SorrelDialog, public Kiln::ScopedConnectionList
{
public:
	/* The selector tests for an empty choice before it builds the dialog, so format is not null
	   from that caller. It passes new_dialog as true only from add_new_format(), for a profile
	   just made and not yet stored. */
	explicit ExportFormatDialog (boost::shared_ptr<SORREL::ExportFormatSpecification> format,
				     bool new_dialog = false);
	~ExportFormatDialog ();

	/* The selector calls this between the constructor and run(), so the constructor gets no
	   session through its arguments. The pointer is handed on without a null test. */
	void set_session (SORREL::Session*) override;

	/* the controls, for the tests */
	Gtk::TreeView& compatibility_view () { return compatibility_tree; }
	Gtk::TreeView& quality_view () { return quality_tree; }
	Gtk::TreeView& format_view () { return file_format_tree; }
	Gtk::TreeView& sample_rate_view () { return sample_rate_tree; }
	Gtk::TreeView& sample_format_view () { return sample_format_tree; }
	Gtk::TreeView& dither_type_view () { return dither_type_tree; }
	Gtk::ComboBox& src_quality_combo () { return src_quality_selector; }
	Gtk::ComboBox& codec_quality_combo () { return codec_quality_selector; }
	Gtk::Entry& name () { return name_entry; }
	Gtk::Entry& command () { return command_entry; }
	Gtk::Label& description () { return description_label; }
	Gtk::Label& encoding_heading () { return encoding_options_heading; }
	Gtk::Table& encoding_grid () { return encoding_options_grid; }
	Gtk::CheckButton& normalize () { return normalize_check; }
	Gtk::RadioButton& peak () { return peak_radio; }
	Gtk::RadioButton& loudness () { return loudness_radio; }
	Gtk::SpinButton& peak_target () { return peak_target_spin; }
	Gtk::SpinButton& loudness_target () { return loudness_target_spin; }
	Gtk::SpinButton& true_peak () { return true_peak_spin; }
	Gtk::CheckButton& trim_start () { return trim_start_check; }
	Gtk::CheckButton& trim_end () { return trim_end_check; }
	Gtk::CheckButton& add_silence_start () { return add_silence_start_check; }
	Gtk::CheckButton& add_silence_end () { return add_silence_end_check; }
	AudioClock& silence_start () { return silence_start_clock; }
	AudioClock& silence_end () { return silence_end_clock; }
	Gtk::CheckButton& cue () { return cue_check; }
	Gtk::CheckButton& toc () { return toc_check; }
	Gtk::CheckButton& mp4chaps () { return mp4chaps_check; }
	Gtk::CheckButton& tag () { return tag_check; }
	Gtk::Button& save () { return *save_button; }
	Gtk::Button& cancel () { return *cancel_button; }

private:
	typedef SORREL::ExportFormatBase::SelectableCompatible Item;

	/* Members are initialised in the order written, whatever order the constructor's list has: the
	   profile, then the manager, then the saved state. An initialiser can use format_spec, but
	   nothing declared below its own member. */
	boost::shared_ptr<SORREL::ExportFormatSpecification> format_spec;
	SORREL::ExportFormatManager format_manager;
	/* A reference frees nothing when the dialog goes. ExportFormatSpecification::get_state()
	   leaves its node to the caller, as copy_state() in export_format_profiles.cc shows, so a node
	   taken from there needs an explicit delete. */
	XMLNode& saved_spec_state;
	SORREL::AnyTime silence_start_time;
	SORREL::AnyTime silence_end_time;
	/* raised while the lists follow the engine, so that their handlers
	 * do not write the engine's own choice back */
	int engine_change_depth = 0;

	Gtk::HBox name_row;
	Gtk::Label name_heading;
	Gtk::Entry name_entry;
	Gtk::Label description_label;

	Gtk::HBox normalize_row;
	Gtk::CheckButton normalize_check;
	Gtk::RadioButton peak_radio;
	Gtk::RadioButton loudness_radio;
	/* Each adjustment stands before its spin button. Members are built top down and destroyed
	   bottom up, so an adjustment given to a spin button's constructor already exists and outlives
	   the button; swapping a pair would break both. */
	Gtk::Adjustment peak_target_adjustment;
	Gtk::SpinButton peak_target_spin;
	/* Peak and loudness targets have a spin button each here, while the export page shows either
	   one in a single spin button, according to its normalize mode. */
	Gtk::Adjustment loudness_target_adjustment;
	Gtk::SpinButton loudness_target_spin;
	Gtk::Adjustment true_peak_adjustment;
	Gtk::SpinButton true_peak_spin;
	Gtk::Label peak_unit_label;
	Gtk::Label loudness_unit_label;
	Gtk::Label true_peak_unit_label;

	Gtk::Table silence_grid;
	Gtk::CheckButton trim_start_check;
	Gtk::CheckButton add_silence_start_check;
	AudioClock silence_start_clock;
	Gtk::CheckButton trim_end_check;
	Gtk::CheckButton add_silence_end_check;
	AudioClock silence_end_clock;

	Gtk::Label command_heading;
	Gtk::Entry command_entry;

	/* The one list whose rows carry a tick instead of a colour, which is why it has its own record
	   and its own update method taking a path. */
	struct CompatibilityCols : public Gtk::TreeModelColumnRecord {
		/* A row shares ownership of its item and keeps it alive as long as the row exists; the
		   change handlers further down receive weak pointers instead. */
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::ExportFormatCompatibility>> item;
		Gtk::TreeModelColumn<bool> ticked;
		Gtk::TreeModelColumn<std::string> text;
		CompatibilityCols ()
		{
			add (item);
			add (ticked);
			add (text);
		}
	};
	/* the other five lists: the item, its colour, its name */
	template <typename T>
	struct ItemCols : public Gtk::TreeModelColumnRecord {
		/* Lets a template that is given only the column record, such as update_selection(), name
		   the item's type. */
		typedef T item_type;
		Gtk::TreeModelColumn<boost::shared_ptr<T>> item;
		Gtk::TreeModelColumn<std::string> text_color;
		Gtk::TreeModelColumn<std::string> text;
		/* add() numbers the columns in call order: item 0, text_color 1, text 2. A column left out
		   here has no place in a store made from the record. */
		ItemCols ()
		{
			add (item);
			add (text_color);
			add (text);
		}
	};
	/* The five records have the same layout but are distinct types, so an item read from a row
	   comes back as the right shared_ptr without a cast. */
	typedef ItemCols<SORREL::ExportFormatManager::QualityState> QualityCols;
	typedef ItemCols<SORREL::ExportFormat> FormatCols;
	typedef ItemCols<SORREL::ExportFormatManager::SampleRateState> SampleRateCols;
	typedef ItemCols<SORREL::HasSampleFormat::SampleFormatState> SampleFormatCols;
	typedef ItemCols<SORREL::HasSampleFormat::DitherTypeState> DitherTypeCols;

	/* The record comes before its store because the store is created from it. The same record is
	   needed later to read the rows, since it holds the column numbers. */
	CompatibilityCols compatibility_columns;
	Glib::RefPtr<Gtk::ListStore> compatibility_store;
	/* Only a handle: destroying it does not disconnect the handler. Keeping it as a member allows
	   that one handler to be blocked or cut on its own. */
	sigc::connection compatibility_highlight_connection;
	QualityCols quality_columns;
	Glib::RefPtr<Gtk::ListStore> quality_store;
	FormatCols file_format_columns;
	Glib::RefPtr<Gtk::ListStore> file_format_store;
	SampleRateCols sample_rate_columns;
	Glib::RefPtr<Gtk::ListStore> sample_rate_store;

	Gtk::Table format_grid;
	Gtk::Label compatibility_heading;
	Gtk::Label quality_heading;
	Gtk::Label file_format_heading;
	Gtk::Label sample_rate_heading;
	Gtk::TreeView compatibility_tree;
	Gtk::TreeView quality_tree;
	Gtk::TreeView file_format_tree;
	Gtk::TreeView sample_rate_tree;

	struct SRCQualityCols : public Gtk::TreeModelColumnRecord {
		/* The row holds the value itself, so a choice can be read from the active row and need not
		   be worked out from its position. */
		Gtk::TreeModelColumn<SORREL::ExportFormatBase::SRCQuality> quality;
		Gtk::TreeModelColumn<std::string> text;
		SRCQualityCols ()
		{
			add (quality);
			add (text);
		}
	};
	SRCQualityCols src_quality_columns;
	Glib::RefPtr<Gtk::ListStore> src_quality_store;
	Gtk::Label src_quality_heading;
	Gtk::ComboBox src_quality_selector;

	Gtk::VBox encoding_options_box;
	Gtk::Label encoding_options_heading;
	/* The widgets shown here are members that outlive any one page of options. Changing page must
	   take them out without deleting them, and a widget must leave its old parent before it can be
	   attached again. */
	Gtk::Table encoding_options_grid;

	/* These two are pointers, null until set, unlike the other controls. save() and cancel()
	   dereference them, so they must be set before either accessor is used. */
	Gtk::Button* cancel_button = nullptr;
	Gtk::Button* save_button = nullptr;

	SampleFormatCols sample_format_columns;
	Glib::RefPtr<Gtk::ListStore> sample_format_store;
	DitherTypeCols dither_type_columns;
	Glib::RefPtr<Gtk::ListStore> dither_type_store;
	Gtk::Label sample_format_heading;
	Gtk::Label dither_type_heading;

	Gtk::CheckButton cue_check;
	Gtk::CheckButton toc_check;
	Gtk::CheckButton mp4chaps_check;
	Gtk::VBox chapter_files_box;

	Gtk::TreeView sample_format_tree;
	Gtk::TreeView dither_type_tree;

	struct CodecQualityCols : public Gtk::TreeModelColumnRecord {
		Gtk::TreeModelColumn<int> quality;
		Gtk::TreeModelColumn<std::string> text;
		CodecQualityCols ()
		{
			add (quality);
			add (text);
		}
	};
	CodecQualityCols codec_quality_columns;
	Glib::RefPtr<Gtk::ListStore> codec_quality_store;
	Gtk::ComboBox codec_quality_selector;

	Gtk::CheckButton tag_check;

	/* state and options */
	void load_state (boost::shared_ptr<SORREL::ExportFormatSpecification>);
	/* After a cancel the selector also emits ProfileEditCancelled, for which
	   ExportDialog::format_edit_cancelled() copies the stored profile with the same id over this
	   one. A profile that was never stored has no match there, and nothing is copied. */
	void revert ();
	void end_dialog ();
	void update_description ();
	void update_name ();
	void update_command ();
	void update_normalize_selection ();
	void update_normalize_sensitivity ();
	void update_trim_start_selection ();
	void update_trim_end_selection ();
	void update_silence_start_selection ();
	void update_silence_end_selection ();
	/* From clock to time; update_clock() goes the other way. The const parameter is the side that
	   is only read. */
	void update_time (SORREL::AnyTime&, AudioClock const&);
	void update_clock (AudioClock&, SORREL::AnyTime const&);
	void update_with_cue ();
	void update_with_toc ();
	void update_with_mp4chaps ();
	void update_tagging_selection ();
	void update_src_quality_selection ();
	void update_codec_quality_selection ();
	void fill_codec_quality_lists (SORREL::HasCodecQuality&);
	void set_codec_quality_selection ();
	/* The pointer can be empty while the show methods below take references, so an empty one has
	   to be dealt with before any of them is called. */
	void change_encoding_options (boost::shared_ptr<SORREL::ExportFormat>);
	void show_linear_enconding_options (SORREL::HasSampleFormat&);
	void show_ogg_enconding_options (SORREL::HasCodecQuality&);
	void show_flac_enconding_options (SORREL::HasSampleFormat&);
	void show_bwf_enconding_options (SORREL::HasSampleFormat&);
	void show_ffmpeg_enconding_options (SORREL::HasCodecQuality&);
	/* Takes the same HasSampleFormat as the linear, FLAC and BWF methods, plus the things that can
	   differ between such pages: the heading and the tag option. */
	void show_sample_format_page (char const* heading, SORREL::HasSampleFormat&, bool with_tags);
	void show_codec_quality_page (char const* heading, SORREL::HasCodecQuality&);
	void empty_encoding_option_table ();
	void remove_widget (Gtk::Widget&, Gtk::Container*);
	void init_encoding_option_widgets ();

	/* the lists */
	void init_format_table ();
	void fill_sample_format_lists (SORREL::HasSampleFormat&);
	/* T appears in no parameter, so callers must name it; change_selection() can deduce it from
	   its weak pointer. These templates are only declared here, so a source file that uses them
	   needs their definitions in view. */
	template <typename T, typename Cols>
	void add_item_column (Gtk::TreeView&, Glib::RefPtr<Gtk::ListStore>&, Cols&);
	/* Selecting a row from code fires the view's own handler too, hence engine_change_depth. A
	   counter copes with nesting where a flag would not: if one engine change sets off another, it
	   goes 0, 1, 2, 1, 0, and the inner end does not yet let handlers write. */
	template <typename T, typename Cols>
	void change_selection (bool, boost::weak_ptr<T>, Glib::RefPtr<Gtk::ListStore>&, Gtk::TreeView&, Cols&);
	/* Both colours are strings, the incompatible one first, so a swapped pair would still compile
	   and mark the fitting rows instead. */
	template <typename T, typename Cols>
	void change_compatibility (bool, boost::weak_ptr<T>, Glib::RefPtr<Gtk::ListStore>&, Cols&,
				   std::string const& incompatible, std::string const& compatible);
	template <typename Cols>
	void update_selection (Glib::RefPtr<Gtk::ListStore>&, Gtk::TreeView&, Cols&);
	/* In this group the weak pointer does not keep the item alive: lock() can give null if the
	   item went before the notice arrived. */
	void change_compatibility_selection (bool, boost::weak_ptr<SORREL::ExportFormatCompatibility>);
	void change_quality_selection (bool, boost::weak_ptr<SORREL::ExportFormatManager::QualityState>);
	void change_format_selection (bool, boost::weak_ptr<SORREL::ExportFormat>);
	void change_sample_rate_selection (bool, boost::weak_ptr<SORREL::ExportFormatManager::SampleRateState>);
	void change_sample_format_selection (bool, boost::weak_ptr<SORREL::HasSampleFormat::SampleFormatState>);
	void change_dither_type_selection (bool, boost::weak_ptr<SORREL::HasSampleFormat::DitherTypeState>);
	void change_quality_compatibility (bool, boost::weak_ptr<SORREL::ExportFormatManager::QualityState>);
	void change_format_compatibility (bool, boost::weak_ptr<SORREL::ExportFormat>);
	void change_sample_rate_compatibility (bool, boost::weak_ptr<SORREL::ExportFormatManager::SampleRateState>);
	void change_sample_format_compatibility (bool, boost::weak_ptr<SORREL::HasSampleFormat::SampleFormatState>);
	void change_dither_type_compatibility (bool, boost::weak_ptr<SORREL::HasSampleFormat::DitherTypeState>);
	void update_quality_selection ();
	void update_format_selection ();
	void update_sample_rate_selection ();
	void update_sample_format_selection ();
	void update_dither_type_selection ();
	/* The path is the row's position as text, the form in which a toggle renderer reports a click:
	   "2" means the third row. */
	void update_compatibility_selection (Glib::ustring const& path);
	void prohibit_compatibility_selection ();
};
