/* The editor selection's MIDI lists: the MIDI region views that hold
 * selected notes, and the cut buffers of copied notes.
 *
 * GUI thread only. */
#pragma once

#include <list>

#include "lanes/region_selection.h"

class MidiCutBuffer;

/* a region selection of MIDI region views; the editor selection uses
 * only its list */
class MidiRegionSelection : public RegionSelection
{
};

typedef std::list<MidiCutBuffer*> MidiNoteSelection;
