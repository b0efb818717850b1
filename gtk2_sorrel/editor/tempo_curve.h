/* TempoCurve: the tempo of one tempo section drawn on the tempo bar from
 * the section's position to the next one's, as a filled curve scaled to a
 * tempo range shared by every curve, with the start tempo written at its
 * left end and the end tempo at its right. GUI thread only. */
#pragma once

#include <string>

#include <sigc++/trackable.h>

#include "kiln/signals.h"
#include "sorrel/types.h"
#include "tableau/polygon.h"

namespace SORREL {
class TempoSection;
}
namespace SorrelCanvas {
class Container;
class FramedCurve;
class Item;
class Text;
} // namespace SorrelCanvas

class PublicEditor;

class TempoCurve : public sigc::trackable
{
public:
	/* handle_events is not used: the curve always hands its events on */
	TempoCurve (PublicEditor&, SorrelCanvas::Container& parent, uint32_t rgba, SORREL::TempoSection&,
		    SORREL::samplepos_t position, bool handle_events);
	~TempoCurve ();

	static Kiln::Signal1<void, TempoCurve*> CatchDeletion;
	/* the curve height: the time-bar height less 2.5 */
	static void setup_sizes (double timebar_height);
	static double curve_height ();

	SORREL::TempoSection& tempo () const { return section; }
	SorrelCanvas::Item& the_item () const;

	void set_position (SORREL::samplepos_t start, SORREL::samplepos_t end);
	void reposition ();
	void set_color_rgba (uint32_t);
	uint32_t color () const { return base_color; }
	void set_max_tempo (double t) { max_tempo = t; }
	void set_min_tempo (double t) { min_tempo = t; }
	void show ();
	void hide ();
	bool shown () const { return is_shown; }
	void reparent (SorrelCanvas::Container&);
	void canvas_height_set (double h) { canvas_height = h; }

	SORREL::samplepos_t start () const { return start_sample; }
	SORREL::samplepos_t end () const { return end_sample; }
	SorrelCanvas::Points const& points () const { return _points; }
	SorrelCanvas::Text const& start_label () const { return *start_text; }
	SorrelCanvas::Text const& end_label () const { return *end_text; }

	/* where a tempo lies in the range: the maximum at 0, the minimum at
	 * height */
	static double level (double tempo, double min_tempo, double max_tempo, double height);

private:
	PublicEditor& editor;
	SorrelCanvas::Container* parent_group;
	SorrelCanvas::Container* group;
	SorrelCanvas::Points _points;
	SorrelCanvas::FramedCurve* curve;
	double pixel_x;
	SORREL::samplepos_t start_sample;
	SORREL::samplepos_t end_sample;
	bool is_shown;
	double canvas_height;
	uint32_t base_color;
	double min_tempo;
	double max_tempo;
	SORREL::TempoSection& section;
	SorrelCanvas::Text* start_text;
	SorrelCanvas::Text* end_text;

	void set_texts ();

	TempoCurve (TempoCurve const&) = delete;
	TempoCurve& operator= (TempoCurve const&) = delete;
};
