/* Where a MIDI region is written as a standard MIDI file: a save chooser
 * that suggests the region's name in the session's export folder. The
 * region gives only its name; the editor writes the file. GUI thread. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include <gtkmm/filechooserwidget.h>

#include "config/sorrel_dialog.h"

class PublicEditor;

namespace SORREL {
class MidiRegion;
}

class MidiExportDialog : public SorrelDialog
{
public:
	MidiExportDialog (PublicEditor&, boost::shared_ptr<SORREL::MidiRegion>);

	void set_session (SORREL::Session*) override;

	/* the full path chosen */
	std::string get_path () const;

	Gtk::FileChooserWidget& chooser () { return file_chooser; }

private:
	Gtk::FileChooserWidget file_chooser;
};
