/* The export window's format profiles: kept in the export profile store
 * beside the presets, chosen and edited through the file page's format
 * selector, and shown in the page's own format controls. */
#include <algorithm>

#include <glib.h>

#include "kiln/xml++.h"
#include "sorrel/export_profile_store.h"
#include "sorrel/export_writer.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "export/export_dialog.h"

using namespace SORREL;

namespace {

// Copies by way of XML, so it carries over whatever the state holds, which can include the id.
// get_state() hands its node to the caller, hence the delete once set_state() has read it.
void
copy_state (ExportFormatSpecification const& from, ExportFormatSpecification& to)
{
	XMLNode& state = from.get_state ();
	to.set_state (state);
	delete &state;
}

} // namespace

// Starts from a fresh state with no profile chosen. The selector shares this object, and filling
// its combo makes the first row the choice, if there is one.
void
ExportDialog::load_format_profiles ()
{
	_format_state.reset (new ExportFormatSelector::FormatState);
	ExportProfileStore store (preset_store ());
	_format_state->list = store.load_formats ();
	_format_selector.set_state (_format_state, _session);
}

void
ExportDialog::format_saved (ExportFormatSpecPtr f)
{
	ExportProfileStore store (preset_store ());
	if (!store.save_format (*f)) {
		SorrelMessageDialog msg (*this, _ ("The format profile was not saved"), false, Gtk::MESSAGE_ERROR,
					 Gtk::BUTTONS_OK, true);
		msg.set_secondary_text (store.errors ());
		msg.run ();
	}
}

// Removes from the store by id, but from the list by pointer. A new profile that was never saved
// has no stored match, so only its list entry goes.
void
ExportDialog::format_removal_asked (ExportFormatSpecPtr f)
{
	ExportProfileStore store (preset_store ());
	for (ExportFormatSpecPtr const& stored : store.load_formats ()) {
		if (stored->id () == f->id ()) {
			store.remove_format (f->id ());
		}
	}
	auto& list = _format_state->list;
	list.erase (std::remove (list.begin (), list.end (), f), list.end ());
	// Cleared before the list is rebuilt, because update_format_list() tries to select this
	// profile again; with none chosen it settles on the first row.
	if (_format_state->format == f) {
		_format_state->format.reset ();
	}
	_format_selector.update_format_list ();
}

// Copies the given profile, or takes the page's current settings when there is none. The id and
// name are set after the copy, so those of the original are not kept. The result is in the list
// but not yet in the store.
ExportFormatSpecPtr
ExportDialog::new_format_asked (ExportFormatSpecPtr original)
{
	ExportFormatSpecPtr f (new ExportFormatSpecification);
	if (original) {
		copy_state (*original, *f);
	} else {
		page_to_format (*f);
	}
	/* a name of its own, never a path: the store names the file after it */
	gchar* id = g_uuid_string_random ();
	f->set_id (id);
	g_free (id);
	f->set_name (_ ("New Format"));
	_format_state->list.push_back (f);
	// Chosen before the rebuild, so that the selector finds and activates the new row.
	_format_state->format = f;
	_format_selector.update_format_list ();
	return f;
}

// Goes back to the stored version in the same object, so other holders of the pointer see it too.
// Without a stored match f is left alone.
void
ExportDialog::format_edit_cancelled (ExportFormatSpecPtr f)
{
	ExportProfileStore store (preset_store ());
	for (ExportFormatSpecPtr const& stored : store.load_formats ()) {
		if (stored->id () == f->id ()) {
			copy_state (*stored, *f);
		}
	}
}

void
ExportDialog::format_profile_changed ()
{
	// With no profile chosen the page keeps its settings, but the check and the session update
	// below still run.
	if (_format_state && _format_state->format) {
		format_to_page (*_format_state->format);
	}
	check ();
	maybe_set_session_dirty ();
}

void
ExportDialog::page_to_format (ExportFormatSpecification& f) const
{
	const ExportFormatBase::FormatId id = format_id ();
	// The two lossy types take SF_Float in place of the page's depth choice.
	const bool lossy = id == ExportFormatBase::F_Ogg || id == ExportFormatBase::F_MP3;
	// Compared while f still has its former type: a change of type drops the broadcast flag, the
	// same type keeps it.
	if (id != f.format_id ()) {
		f.set_broadcast_info (false);
	}
	f.set_format_id (id);
	f.set_tag_support (ExportWriter::carries_tags (id));
	f.set_sample_format (lossy ? ExportFormatBase::SF_Float : sample_format ());
	f.set_sample_rate (sample_rate ());
	// With no active row the number is -1, which max() turns into 0 before the cast to DitherType.
	f.set_dither_type ((ExportFormatBase::DitherType) std::max (
		0, const_cast<Gtk::ComboBoxText&> (_dither_combo).get_active_row_number ()));
	f.set_normalize (_normalize_button.get_active ());
	// Row 1 is loudness; row 0 or no row means peak. One spin button serves both, so only the
	// current mode's target is written and the other's stays as it was in f.
	const bool loudness = const_cast<Gtk::ComboBoxText&> (_normalize_mode).get_active_row_number () == 1;
	f.set_normalize_loudness (loudness);
	if (loudness) {
		f.set_normalize_lufs (_normalize_spin.get_value ());
		f.set_normalize_dbtp (_true_peak_spin.get_value ());
	} else {
		f.set_normalize_dbfs (_normalize_spin.get_value ());
	}
	f.set_command (_command_entry.get_text ());
	f.set_tag (_tag_button.get_active ());
}

void
ExportDialog::format_to_page (ExportFormatSpecification const& f)
{
	// An index in these tables is a row in the matching combo, so both must keep the same order:
	// 48000 is rates[3] and activates row 3. A value not in its table leaves that combo unchanged.
	static const ExportFormatBase::FormatId types[] = { ExportFormatBase::F_WAV, ExportFormatBase::F_AIFF,
							    ExportFormatBase::F_FLAC, ExportFormatBase::F_Ogg,
							    ExportFormatBase::F_MP3 };
	static const ExportFormatBase::SampleFormat depths[] = { ExportFormatBase::SF_16, ExportFormatBase::SF_24,
								 ExportFormatBase::SF_32, ExportFormatBase::SF_Float };
	static const uint32_t rates[] = { 0, 22050, 44100, 48000, 88200, 96000, 192000 };
	// Raised only while the controls are filled from f. An early return added before the end would
	// leave it raised.
	_showing_format = true;
	for (size_t i = 0; i < G_N_ELEMENTS (types); ++i) {
		if (types[i] == f.format_id ()) {
			_type_combo.set_active (i);
		}
	}
	// An Ogg or MP3 profile made by page_to_format() has SF_Float, so showing it moves the depth
	// combo to row 3.
	for (size_t i = 0; i < G_N_ELEMENTS (depths); ++i) {
		if (depths[i] == f.sample_format ()) {
			_depth_combo.set_active (i);
		}
	}
	for (size_t i = 0; i < G_N_ELEMENTS (rates); ++i) {
		if (rates[i] == f.sample_rate ()) {
			_rate_combo.set_active (i);
		}
	}
	_dither_combo.set_active ((int) f.dither_type ());
	_normalize_button.set_active (f.normalize ());
	_normalize_mode.set_active (f.normalize_loudness () ? 1 : 0);
	_normalize_spin.set_value (f.normalize_loudness () ? f.normalize_lufs () : f.normalize_dbfs ());
	_true_peak_spin.set_value (f.normalize_dbtp ());
	_command_entry.set_text (f.command ());
	_tag_button.set_active (f.tag ());
	_showing_format = false;
}
