/* EditorDialogs: the editor's windows that outlive one use: the playlist
 * selector, and those made on first use and kept (the import options, the
 * quantize dialog, the "Choose Top Region" window, the onset analysis, the
 * spectral analysis, the time-stretch dialog with its presets), with the
 * records of the import and of the freeze under way. The editor makes and
 * owns it and hands it each session; the commands that make a window on
 * first use (ops/import.h, ops/midi_edits.h, ops/layering.h, ops/timefx.h)
 * do so through its slots. GUI thread only.
 */
#pragma once

#include <memory>

#include "editor/editor_component.h"

namespace SORREL {
class ImportStatus;
class InterThreadInfo;
class Session;
} // namespace SORREL

class AnalysisWindow;
class PlaylistSelector;
class QuantizeDialog;
class RegionLayeringOrderEditor;
class RhythmFerret;
class SoundFileOmega;
struct TimeFXState;

class EditorDialogs : public EditorComponent
{
public:
	explicit EditorDialogs (Editor*);
	~EditorDialogs ();

	/* the editor's constructor makes it once its actions are registered */
	void make_playlist_selector ();
	/* the windows made so far follow the session */
	void set_session (SORREL::Session*);
	/* the region windows go before the editor's widgets do */
	void drop_region_windows ();
	void drop_playlist_selector ();

	PlaylistSelector& playlist_selector () const { return *_playlist_selector; }

	/* the "Choose Top Region" window of the clicked lane (ops/layering.h) */
	RegionLayeringOrderEditor* layering_order_editor () const { return _layering_order_editor.get (); }
	std::unique_ptr<RegionLayeringOrderEditor>& layering_order_editor_slot () { return _layering_order_editor; }

	/* the import worker's record; one import at a time */
	std::shared_ptr<SORREL::ImportStatus>& import_status_slot () { return _import_status; }
	/* the import options window */
	SoundFileOmega* import_dialog () const { return _import_dialog.get (); }
	std::shared_ptr<SoundFileOmega>& import_dialog_slot () { return _import_dialog; }

	/* kept so that its values last between uses */
	std::shared_ptr<QuantizeDialog>& quantize_dialog_slot () { return _quantize_dialog; }

	/* time stretch and pitch shift: ops/timefx.h */
	TimeFXState& timefx_state () { return *_timefx; }

	/* the record of the freeze under way, null when none runs */
	SORREL::InterThreadInfo* current_interthread_info () const { return _current_interthread_info; }
	void set_current_interthread_info (SORREL::InterThreadInfo* i) { _current_interthread_info = i; }

	/* the onset-analysis window */
	void show_rhythm_ferret ();
	/* the selection's averaged spectra in the spectral analysis window;
	 * its loudness reports and polarity search are in ops/analysis.h */
	void spectral_analyze_range_selection ();
	void spectral_analyze_region_selection ();

private:
	void spectral_analyze (bool regions);

	/* they go in the reverse order: the windows first, the import's
	 * record last */
	std::shared_ptr<SORREL::ImportStatus> _import_status;
	std::shared_ptr<SoundFileOmega> _import_dialog;
	SORREL::InterThreadInfo* _current_interthread_info = nullptr;
	std::shared_ptr<QuantizeDialog> _quantize_dialog;
	std::unique_ptr<TimeFXState> _timefx;
	std::unique_ptr<PlaylistSelector> _playlist_selector;
	std::unique_ptr<RegionLayeringOrderEditor> _layering_order_editor;
	std::unique_ptr<RhythmFerret> _rhythm_ferret;
	std::unique_ptr<AnalysisWindow> _analysis_window;
};
