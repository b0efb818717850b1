/* VerboseCursor: the small text beside the pointer on the editor canvas
 * that drags and edits use to show a time, a length or a value. It does
 * not scroll with the timeline. GUI thread only.
 */
#pragma once

#include <string>

#include <sigc++/trackable.h>

#include "sorrel/types.h"

namespace SorrelCanvas {
class Item;
class TrackingText;
struct Duple;
} // namespace SorrelCanvas

class Editor;

class VerboseCursor : public sigc::trackable
{
public:
	explicit VerboseCursor (Editor*);

	SorrelCanvas::Item* canvas_item () const;
	bool visible () const;

	void set (std::string const&);
	void set_offset (SorrelCanvas::Duple const&);
	/* a position or a length in the primary clock's format */
	void set_time (SORREL::samplepos_t);
	void set_duration (SORREL::samplepos_t start, SORREL::samplepos_t end);

	void show ();
	void hide ();

private:
	Editor* _editor;
	SorrelCanvas::TrackingText* _canvas_item;

	void color_handler ();
};
