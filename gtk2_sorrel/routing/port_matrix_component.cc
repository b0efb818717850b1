/*
 * Keeps the size and the cached picture of one part of the routing grid, and converts between
 * pixel positions and the channels of a port group. Work is put off: setup() sets two flags, and
 * dimensions() or get_pixmap() later acts on them through the subclass's compute_dimensions() and
 * render(). The size must come before the picture, since the surface is made from _width and
 * _height. group_size(), channel_to_position() and position_to_channel() walk the bundles in the
 * same order and must agree on how many slots a bundle takes.
 */
#include "routing/port_matrix_component.h"

#include <gtkmm/style.h>

#include "config/ui_configuration.h"

#include "routing/port_group.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"

using namespace SORREL;
using boost::shared_ptr;

PortMatrixComponent::PortMatrixComponent (PortMatrix* m, PortMatrixBody* b)
	: _matrix (m)
	, _body (b)
{
}

PortMatrixComponent::~PortMatrixComponent () {}

uint32_t
PortMatrixComponent::grid_spacing ()
{
	// Cut to whole pixels: a scale of 1 gives 24, a scale of 1.3 gives 31.
	return (uint32_t) (24.f * UIConfiguration::instance ().get_ui_scale ());
}

void
PortMatrixComponent::setup ()
{
	_dimension_computation_required = true;
	_render_required = true;
}

std::pair<uint32_t, uint32_t>
PortMatrixComponent::dimensions ()
{
	if (_dimension_computation_required) {
		compute_dimensions ();
		// Cleared before the body is told, so a call back into dimensions() from there returns the
		// stored size instead of computing it again.
		_dimension_computation_required = false;
		_body->component_size_changed ();
	}
	return std::make_pair (_width, _height);
}

Cairo::RefPtr<Cairo::ImageSurface>
PortMatrixComponent::get_pixmap ()
{
	if (!_render_required && _pixmap) {
		return _pixmap;
	}
	if (_dimension_computation_required) {
		compute_dimensions ();
		_dimension_computation_required = false;
		_body->component_size_changed ();
	}
	/* a surface needs at least one pixel each way */
	_width = std::max (1u, _width);
	_height = std::max (1u, _height);
	_pixmap = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, (int) _width, (int) _height);
	{
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_pixmap);
		cr->set_font_size (10 * UIConfiguration::instance ().get_ui_scale ());
		render (cr);
	}
	_pixmap->flush ();
	_render_required = false;
	return _pixmap;
}

uint32_t
PortMatrixComponent::group_size (shared_ptr<PortGroup const> g) const
{
	if (!g) {
		return 0;
	}
	uint32_t n = 0;
	for (PortGroup::BundleRecord const* br : g->bundles ()) {
		n += _matrix->only_bundles () ? 1 : _matrix->count_of_our_type_min_1 (br->bundle->nchannels ());
	}
	return n;
}

uint32_t
PortMatrixComponent::channel_to_position (BundleChannel bc, shared_ptr<PortGroup const> g) const
{
	if (!g) {
		return 0;
	}
	uint32_t p = 0;
	for (PortGroup::BundleRecord const* br : g->bundles ()) {
		if (br->bundle == bc.bundle) {
			if (_matrix->only_bundles ()) {
				return p;
			}
			// A channel of -1 (the whole bundle) or of another type gives -1 here; the clamp turns
			// that into the bundle's first slot.
			return p +
			       std::max (0, overall_channel_to_type (bc.bundle, _matrix->shown_type (), bc.channel));
		}
		p += _matrix->only_bundles () ? 1 : _matrix->count_of_our_type_min_1 (br->bundle->nchannels ());
	}
	return 0;
}

BundleChannel
PortMatrixComponent::position_to_channel (double p, double, shared_ptr<PortGroup const> g) const
{
	if (!g) {
		return BundleChannel ();
	}
	// From here p counts slots, and each bundle passed takes its own off. At a spacing of 24, 60
	// becomes 2.5; past a bundle of two channels 0.5 is left, the first channel of the next
	// bundle.
	p /= grid_spacing ();
	for (PortGroup::BundleRecord const* br : g->bundles ()) {
		if (_matrix->only_bundles ()) {
			if (p < 1) {
				return BundleChannel (br->bundle, -1);
			}
			p -= 1;
			continue;
		}
		uint32_t const n = _matrix->count_of_our_type_min_1 (br->bundle->nchannels ());
		if (p >= n) {
			p -= n;
			continue;
		}
		if (p < _matrix->count_of_our_type (br->bundle->nchannels ())) {
			return BundleChannel (br->bundle,
					      type_channel_to_overall (br->bundle, _matrix->shown_type (), (int) p));
		}
		/* the one slot of a bundle without channels of the type */
		return BundleChannel ();
	}
	return BundleChannel ();
}

int
PortMatrixComponent::type_channel_to_overall (shared_ptr<Bundle const> b, DataType t, int k)
{
	if (!b || k < 0) {
		return -1;
	}
	uint32_t const n = b->n_total ();
	if (t.symbol () == DataType::NIL) {
		return (uint32_t) k < n ? k : -1;
	}
	for (uint32_t i = 0; i < n; ++i) {
		// k counts down only on channels of type t, as && stops before k-- on the others. With
		// audio, MIDI, audio and t audio, k = 1 returns 2.
		if (b->channel_type (i) == t && k-- == 0) {
			return (int) i;
		}
	}
	return -1;
}

int
PortMatrixComponent::overall_channel_to_type (shared_ptr<Bundle const> b, DataType t, int c)
{
	if (!b || c < 0 || (uint32_t) c >= b->n_total () ||
	    (t.symbol () != DataType::NIL && b->channel_type (c) != t)) {
		return -1;
	}
	if (t.symbol () == DataType::NIL) {
		return c;
	}
	// Counts the channels of the type before c: in audio, MIDI, audio, overall channel 2 is audio
	// channel 1.
	int k = 0;
	for (int i = 0; i < c; ++i) {
		k += b->channel_type (i) == t;
	}
	return k;
}

Gdk::Color
PortMatrixComponent::background_colour () const
{
	return _matrix->get_style ()->get_bg (Gtk::STATE_NORMAL);
}

void
PortMatrixComponent::set_source_rgb (Cairo::RefPtr<Cairo::Context> const& cr, Gdk::Color const& c)
{
	cr->set_source_rgb (c.get_red_p (), c.get_green_p (), c.get_blue_p ());
}

void
PortMatrixComponent::set_source_rgba (Cairo::RefPtr<Cairo::Context> const& cr, Gdk::Color const& c, double a)
{
	cr->set_source_rgba (c.get_red_p (), c.get_green_p (), c.get_blue_p (), a);
}
