/* The editor's windows that outlive one use. The spectral analysis window
 * shows the averaged spectra of the selection; it and the onset analysis
 * are made on first use and kept. GUI thread only. */
#include "editor/editor_dialogs.h"

#include "sorrel/import_status.h"

#include "analysis/analysis_window.h"
#include "config/utils.h"
#include "editing_dialogs/playlist_selector.h"
#include "editing_dialogs/quantize_dialog.h"
#include "editing_dialogs/region_layering_order_editor.h"
#include "editing_dialogs/sound_file_browser.h"
#include "editor/editor.h"
#include "editor/ops/timefx.h"
#include "editor/rhythm_ferret.h"

EditorDialogs::EditorDialogs (Editor* e)
	: EditorComponent (e)
	, _timefx (new TimeFXState)
{
}

// Defined here and not in the header, which only forward-declares the window types: a unique_ptr
// needs the complete type to delete what it holds, and the includes above supply it.
EditorDialogs::~EditorDialogs () = default;

void
EditorDialogs::make_playlist_selector ()
{
	_playlist_selector.reset (new PlaylistSelector ());
	// The window is bound by raw pointer to its own signal, so the connection ends with the
	// window.
	_playlist_selector->signal_delete_event ().connect (sigc::bind (
		sigc::ptr_fun (&SORREL_UI_UTILS::just_hide_it), static_cast<Gtk::Window*> (_playlist_selector.get ())));
}

// Needs the playlist selector to exist, since it is used without a null test; call this after
// make_playlist_selector () and before drop_playlist_selector (). The others are skipped until
// made.
void
EditorDialogs::set_session (SORREL::Session* s)
{
	_playlist_selector->set_session (s);
	if (_rhythm_ferret) {
		_rhythm_ferret->set_session (s);
	}
	if (_analysis_window) {
		_analysis_window->set_session (s);
	}
	if (_import_dialog) {
		_import_dialog->set_session (s);
	}
}

void
EditorDialogs::drop_region_windows ()
{
	// Each reset leaves a null pointer, so a later show_rhythm_ferret () or spectral_analyze ()
	// would build a new window.
	_layering_order_editor.reset ();
	_rhythm_ferret.reset ();
	_analysis_window.reset ();
}

void
EditorDialogs::drop_playlist_selector ()
{
	_playlist_selector.reset ();
}

void
EditorDialogs::show_rhythm_ferret ()
{
	if (!_rhythm_ferret) {
		_rhythm_ferret.reset (new RhythmFerret (*_editor));
	}
	_rhythm_ferret->set_session (_editor->session ());
	_rhythm_ferret->show ();
	_rhythm_ferret->present ();
}

void
EditorDialogs::spectral_analyze (bool regions)
{
	if (!_analysis_window) {
		_analysis_window.reset (new AnalysisWindow ());
		// With no session yet the window starts without one, and set_session () hands it over
		// later.
		if (_editor->session ()) {
			_analysis_window->set_session (_editor->session ());
		}
		_analysis_window->show_all ();
	}
	// The window is kept between uses, so the mode is set on every call, before analyze ().
	if (regions) {
		_analysis_window->set_regionmode ();
	} else {
		_analysis_window->set_rangemode ();
	}
	_analysis_window->analyze ();
	_analysis_window->present ();
}

void
EditorDialogs::spectral_analyze_range_selection ()
{
	spectral_analyze (false);
}

void
EditorDialogs::spectral_analyze_region_selection ()
{
	spectral_analyze (true);
}
