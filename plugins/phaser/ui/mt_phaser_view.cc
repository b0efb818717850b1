/*
 * Lays out the phaser editor and keeps its picture in step with the parameter values. The
 * constructor runs build(), which binds each control to a port and keeps pointers to the few views
 * that draw() needs later, so build() must come before the first draw. Host values enter through
 * port_event(), which stores them and recomputes lfo_, the state shared by pointer with the LFO
 * display. draw() reads the parameters afresh each time and lays translucent covers over the
 * controls that the current voicing, shape or sync mode puts out of play.
 */
#include "mt_phaser_view.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <new>

#include "gl_caption.h"
#include "gl_draw.h"
#include "gl_preset_button.h"
#include "gl_slider.h"
#include "gl_xknob.h"
#include "phaser_controls.h"
#include "phaser_processor.h"
#include "phaser_ui.h"

using namespace vkfa;

// Maps 40..1000 Hz to 0..1 and is the inverse of position_to_lofreq, as 0.3846154 is 1 / 2.6;
// change both together. 200 Hz gives (160 / 960)^0.3846, about 0.50. Below 40 Hz the base is
// negative and pow returns NaN.
float lofreq_to_position(float f) { return std::pow((f - 40.0f) / 960.0f, 0.3846154f); }
// The power gives low frequencies more of the travel: position 0.5 is about 198 Hz, so half the
// lever covers only 158 of the 960 Hz.
float position_to_lofreq(float p) { return std::pow(p, 2.6f) * 960.0f + 40.0f; }
// Inverse of position_to_bias on 0..1: a bias of 0.78 sits at position 0.61.
float bias_to_position(float b) { return b * b; }
float position_to_bias(float p) { return std::sqrt(p); }

const char* division_text(float d) {
  const char* text = "4";
  if (d > 0.3f) text = "3";
  if (d >= 0.5f) text = "2";
  if (d >= 0.6f) text = "3/2";
  if (d >= 1) text = "1";
  if (d >= 1.5f) text = "2/3";
  if (d >= 2) text = "1/2";
  if (d >= 4) text = "1/4";
  if (d >= 8) text = "1/8";
  if (d >= 12) text = "1/12";
  if (d >= 16) text = "1/16";
  return text;
}

namespace {

// Host values can be anything; out-of-range shapes draw as Manual does.
int32_t shape_index(float v) {
  // The negated range test also catches NaN, and it must precede the cast, which is undefined for
  // NaN and for values too large for int32_t. Fractions are cut off, so 3.9 gives 3.
  if (!(v >= 0 && v <= 7)) return kLfoManual;
  return static_cast<int32_t>(v);
}

constexpr const char* kTitle = "VK-FA Radiant Phaser";

// A panel between two x and two y edges.
GLView_DecoratorBox* panel(float x0, float x1, float y0, float y1) {
  auto* box = new GLView_DecoratorBox();
  // Positions are centres, so the edges are turned into a midpoint and a size; fabs lets them come
  // in either order.
  box->set_position((x0 + x1) / 2, (y0 + y1) / 2);
  box->set_size(std::fabs(x1 - x0), std::fabs(y1 - y0));
  box->set_color(theme_khaki);
  return box;
}

GLView_Caption* caption(const char* text, int align, float x, float y) {
  auto* c = new GLView_Caption();
  c->set_label(text);
  c->set_alignment(align);
  c->set_position(x, y);
  // Works on a copy, so the shared gl_black keeps its own alpha.
  GLColor col = gl_black;
  col.scale_alpha(0.8f);
  c->set_color(col);
  return c;
}

}  // namespace

// A URI that merely starts with the stereo URI counts as stereo, and a null URI gives the mono
// layout. build() reads stereo_ and the bound callbacks, so it runs after the members are set.
GLView_mtPhaserView::GLView_mtPhaserView(const char* plugin_uri, LV2UI_Write_Function write,
                                         LV2UI_Controller controller, const LV2UI_Touch* touch)
    : GLView_BaseView(kTitle, kDesignWidth, kDesignHeight),
      write_(write),
      controller_(controller),
      touch_(touch),
      stereo_(plugin_uri && std::strncmp(plugin_uri, VKFA_PHASER_STEREO_URI,
                                         std::strlen(VKFA_PHASER_STEREO_URI)) == 0) {
  lfo_.period = 4;
  build();
}

// Coordinates are view units with y pointing up, and u is one design pixel in those units, so "T -
// 60 * u" is 60 pixels below the top edge.
void GLView_mtPhaserView::build() {
  const float u = px();
  const float L = left_, R = right_, T = top_, B = bottom_;

  // Returns the base type, so callers that need a subclass's setters keep their own pointer. The
  // size is square; the LFO display and the bias slider pass 1 and set their real size afterwards.
  auto knob = [&](GLView_Knob* k, uint32_t port, float x, float y, float size) {
    k->bind(write_, controller_, port, touch_);
    k->set_position(x, y);
    k->set_size(size, size);
    add_child(k);
    return k;
  };
  // Buttons that share a port but differ in preset act as one choice, as each writes its own value
  // to that port. A null label leaves the name text unset as well.
  auto toggle = [&](uint32_t port, float preset, const char* label, float x, float y, float size,
                    const GLColor& color) {
    auto* b = new GLView_PresetToggle();
    b->bind(write_, controller_);
    b->set_preset_value(port, preset);
    if (label) {
      b->set_label(label);
      b->set_name_text(label);
    }
    b->set_position(x, y);
    b->set_size(size, size);
    b->set_color(color);
    add_child(b);
    return b;
  };

  // Mix
  auto* mix = knob(new GLView_Knob(0, 100), kPortMix, 0.988f, 0.54f, 0.35f);
  mix->set_name_text("Wet/Dry Mix");
  mix->set_unit("%");
  mix->set_text_size(7);
  const float mhw = mix->half_width();
  const struct {
    const char* label;
    const char* name;
    float preset;
    float dx;
  } solos[] = {{"Dry", "Dry Solo", 0, -mhw}, {"Wet", "Wet Solo", 100, mhw}};
  // The buttons sit at the mix knob's lower corners and write 0 or 100 to the same mix port.
  for (const auto& s : solos) {
    auto* b = new GLView_MomentaryButton();
    b->bind(write_, controller_);
    b->set_preset_value(kPortMix, s.preset);
    b->set_label(s.label);
    b->set_name_text(s.name);
    b->set_position(0.988f + s.dx, 0.54f - mhw);
    b->set_size(36 * u, 22 * u);
    add_child(b);
  }

  // Regeneration and the limiter lamp
  regen_knob_ = knob(new GLView_Knob(0, 1), kPortRegen, 0.988f, -0.03f, 0.35f);
  regen_knob_->set_name_text("Regeneration");
  regen_knob_->set_text_size(7);
  regen_knob_->set_default(0.5f);
  regen_knob_->set_percent(true);
  // The lamp shows an output port: a click on it must not write that port.
  toggle(kPortLimiterOut, 1, nullptr, 1.255f, 0.17f, 0.08f, gl_red)->bind(nullptr, nullptr);

  // The width control exists only in the stereo layout. The division row and the LFO display below
  // end further left there to leave it room.
  if (stereo_) {
    add_child(caption("Stereo", 1, 1.135f, -0.485f));
    auto* off = new CGLView_OffsetKnob();
    knob(off, kPortWidth, 1.135f, -0.655f, 0.25f);
    off->set_label("Stereo Width");
    off->set_name_text("Offset");
    off->set_text_size(9);
    off->set_default(0.5f);
    off->set_sensitivity(0.003f);
    add_child(caption("Width", 1, 1.135f, -0.83f));
  }

  // Frequency levers: left edge at left + 328 px, tops at 157 and 60 px.
  const float lever = 0.25f;
  // Half the lever size is added because set_position takes the centre while the layout gives the
  // left edge.
  const float lever_x = L + 328 * u + lever / 2;
  auto* lo = new GLView_Xknob(40, 1000);
  knob(lo, kPortLoFreq, lever_x, T - 157 * u - lever / 2, lever);
  lo->set_label("Lo Freq (Hz)");
  lo->set_name_text("Low Frequency");
  lo->set_color(theme_brown);
  lo->set_text_size(8);
  lo->set_default(200);
  // The map from position to value comes first, its inverse second; the bias slider follows the
  // same order.
  lo->set_maps(position_to_lofreq, lofreq_to_position);
  range_knob_ = new GLView_Xknob(0, 4);
  knob(range_knob_, kPortRange, lever_x, T - 60 * u - lever / 2, lever);
  range_knob_->set_label("Range (Oct)");
  range_knob_->set_name_text("Frequency Range (Octaves)");
  range_knob_->set_color(theme_brown);
  range_knob_->set_text_size(8);
  range_knob_->set_default(2);
  range_knob_->set_orientation(1);

  // Voicings
  const char* voicings[] = {"Vintage", "Wide", "Tight", "Sprung", "Saw Up", "Saw Down"};
  // The double gap before 0.65 sets the two saw voicings apart from the other four.
  const float voicing_dy[] = {0, 0.13f, 0.26f, 0.39f, 0.65f, 0.78f};
  // The index is the value written to the port, so the order of the names matters: "Saw Up" is 4
  // and "Saw Down" is 5, the values that refresh_display_lfo() and draw() test for.
  for (int i = 0; i < 6; ++i)
    toggle(kPortVoicing, float(i), voicings[i], L + 32 * u, T - 60 * u - voicing_dy[i], 0.09f,
           theme_orange);

  // Tempo
  auto* bpm = knob(new GLView_Knob(40, 208), kPortBpm, -0.91f, -0.42f, 0.25f);
  bpm->set_name_text("BPM");
  bpm->set_text_size(7);
  const struct {
    const char* label;
    float preset;
    float y;
  } syncs[] = {{"Free Run", 0, -0.61f}, {"Sync Play", 2, -0.73f}, {"Host Sync", 1, -0.85f}};
  // Presets do not follow the row order: Host Sync writes 1, which draw() checks before covering
  // the BPM knob.
  for (const auto& s : syncs)
    toggle(kPortSync, s.preset, s.label, L + 32 * u, s.y, 0.08f, theme_sky)->set_text_size(8);

  const float divisions[] = {0.25f, 0.33333f, 0.5f, 0.66666f, 1, 1.5f, 2, 4, 8, 12, 16};
  const float x0 = stereo_ ? 0.805f : 1.03f;
  // Runs from right to left: 0.25 lies at x0 and 16 at x0 - 1.0, with the caption beyond it at x0
  // - 1.1.
  for (int k = 0; k < 11; ++k)
    toggle(kPortDivision, divisions[k], nullptr, x0 - 0.1f * k, -0.35f, 0.07f, theme_sky);
  add_child(caption("Divisions:", 2, x0 - 1.1f, -0.345f));

  // LFO shapes
  const struct {
    const char* label;
    float preset;
    float dy;
  } shapes[] = {{"Sine", 0, 0},          {"Triangle", 2, 0.13f}, {"Tri-Saw", 1, 0.26f},
                {"Freeform", 3, 0.455f}, {"Stepped", 4, 0.585f}, {"Manual", 5, 0.78f}};
  // The presets are shape numbers, not row numbers: Triangle writes 2 and Tri-Saw, below it,
  // writes 1.
  for (const auto& s : shapes)
    toggle(kPortShape, s.preset, s.label, L + 171 * u, T - 60 * u - s.dy, 0.09f, theme_orange);

  // LFO display and its point handles
  const float osc_x0 = -0.61f, osc_x1 = stereo_ ? 0.83f : 1.155f, osc_y0 = B + 48 * u,
              osc_y1 = -0.55f;
  // The display keeps a pointer to lfo_, so it needs no call when refresh_display_lfo() changes
  // the values. It is also the control for the phase port.
  auto* osc = new CGLView_Osc(&lfo_, kPortLfoOut, stereo_);
  knob(osc, kPortPhase, (osc_x0 + osc_x1) / 2, (osc_y0 + osc_y1) / 2, 1);
  osc->set_size(osc_x1 - osc_x0, osc_y1 - osc_y0);
  // The handles are children of the display, not of this view, and rely on the eight point ports
  // being numbered consecutively from kPortPoint0.
  for (int k = 0; k < 8; ++k) {
    auto* h = new GLView_Stepper(k);
    h->bind(write_, controller_, kPortPoint0 + k, touch_);
    h->set_size(0.1f, 0.1f);
    h->set_sensitivity(0.01f);
    osc->add_child(h);
  }

  // Bias
  bias_slider_ = new GLView_Slider(false, 0, 1);
  knob(bias_slider_, kPortBias, -0.015f, (0.43f + 0.70f) / 2, 1);
  bias_slider_->set_size(0.07f, 0.70f - 0.43f);
  bias_slider_->set_label("Bias");
  bias_slider_->set_name_text("LFO Bias");
  GLColor bias_color = theme_orange;
  bias_color.scale_rgb(0.8f);
  bias_slider_->set_color(bias_color);
  bias_slider_->set_text_size(7);
  bias_slider_->set_default(0.78f);
  bias_slider_->set_percent(true);
  bias_slider_->set_maps(position_to_bias, bias_to_position);

  // Panels, added last so that they lie beneath the controls.
  add_child(panel(L + 12 * u, -0.69f, 0.21f, T - 42 * u));
  add_child(panel(L + 12 * u, -0.69f, -0.2f, 0.21f - 12 * u));
  // This panel and the frequency and rate panels are kept in members because draw() covers them by
  // their position and size.
  shape_panel_ = panel(-0.69f + 12 * u, L + 298 * u, -0.2f, T - 42 * u);
  add_child(shape_panel_);
  freq_panel_ = panel(lever_x - 0.215f, lever_x + 0.215f, -0.2f, T - 42 * u);
  add_child(freq_panel_);
  add_child(panel(0.66f, R - 12 * u, 0.24f, T - 42 * u));
  rate_panel_ = panel(L + 12 * u, R - 12 * u, B + 12 * u, -0.25f);
  add_child(rate_panel_);
  // Fills lfo_ from the starting parameters, so the display is consistent before the first host
  // event.
  refresh_display_lfo();
}

// Events that are not plain floats, or have a null buffer, are ignored. The whole LFO state is
// recomputed whichever port changed, so the host may send ports in any order.
void GLView_mtPhaserView::port_event(uint32_t index, uint32_t, uint32_t format,
                                     const void* buffer) {
  if (format != 0 || !buffer) return;
  set_parameter(index, *static_cast<const float*>(buffer));
  refresh_display_lfo();
}

// Voicings 4 and 5 force a ramp shape and a zero phase offset, whatever the shape and phase ports
// hold.
void GLView_mtPhaserView::refresh_display_lfo() {
  const float voicing = parameter(kPortVoicing);
  if (voicing == 4)
    lfo_.shape = kLfoRampUp;
  else if (voicing == 5)
    lfo_.shape = kLfoRampDown;
  else
    lfo_.shape = shape_index(parameter(kPortShape));
  // Keeps the fraction, so 1.25 becomes 0.25 and 1.0 becomes 0. Negative phases and NaN end as 0,
  // since neither passes the "> 0" test; the bias clamp below treats them alike.
  float offset = std::fmod(parameter(kPortPhase), 1.0f);
  offset = offset > 0 ? (offset < 1 ? offset : 1) : 0;
  lfo_.phase_offset = voicing < 4 ? offset : 0;
  const float bias = parameter(kPortBias);
  lfo_.bias = bias > 0 ? (bias < 1 ? bias : 1) : 0;
  lfo_.period = 4;
  for (int k = 0; k < 8; ++k) lfo_.points[k] = parameter(kPortPoint0 + k);
}

namespace {

// Draws in the current colour, so set that first. The grow values extend the half sizes: 4 pixels
// of grow_x widen the shape by 8.
void rounded_over(GLTextureSet* t, GLView* v, float r, float grow_x = 0, float grow_y = 0) {
  glPushMatrix();
  const GLPoint p = v->position();
  glTranslatef(p.x, p.y, 0);
  gl_draw_frame(t, v->half_width() + grow_x, v->half_height() + grow_y, r);
  glPopMatrix();
}

}  // namespace

// Order decides what covers what: the links between panels come before GLView::draw(), the covers
// and extra texts after it.
void GLView_mtPhaserView::draw() {
  GLTextureSet* t = textures_.get();
  const float u = unit_;
  const GLPoint range_at = range_knob_->position();
  theme_khaki.apply();
  const struct {
    float x, y, w, h;
  } links[] = {{-1, -0.235f, 12, 16},
               {range_at.x, -0.235f, 12, 16},
               {-0.66f, 0.515f, 16, 12},
               {0.15f, 0.27f, 16, 12}};
  for (const auto& l : links) {
    glPushMatrix();
    glTranslatef(l.x, l.y, 0);
    // gl_draw_rect takes half extents, so a 12 by 16 pixel link is passed as 6 by 8.
    gl_draw_rect(l.w * u / 2, l.h * u / 2);
    glPopMatrix();
  }

  glPushMatrix();
  GLView::draw();
  glPopMatrix();

  const float voicing = parameter(kPortVoicing), shape = parameter(kPortShape);
  // This colour also serves the BPM and bias covers below.
  theme_khaki.apply_alpha(0.7f);
  // A saw voicing covers both whole panels; otherwise the Manual shape covers just the range
  // lever.
  if (voicing >= 4) {
    rounded_over(t, freq_panel_, 12 * u);
    rounded_over(t, shape_panel_, 12 * u);
  } else if (shape == 5) {
    glPushMatrix();
    glTranslatef(range_at.x, range_at.y, 0);
    gl_draw_disc(t, 0.165f, 0.165f);
    glPopMatrix();
  }
  if (parameter(kPortSync) == 1) {
    glPushMatrix();
    // Repeats the BPM knob's position from build(); move both together.
    glTranslatef(-0.91f, -0.42f, 0);
    gl_draw_rect(0.145f, 0.145f);
    glPopMatrix();
  }
  if (shape == 3 || shape == 4 || shape == 5 || voicing >= 4)
    rounded_over(t, bias_slider_, 2 * u, 4 * u, 16 * u);

  glPushMatrix();
  glTranslatef(stereo_ ? 0.88f : 1.1f, -0.345f, 0);
  glScalef(8 * u, 8 * u, 1);
  gl_black.apply_alpha(0.8f);
  // Goes through division_text(), so a host value between presets still gets a label: 3 shows
  // "1/2".
  gl_draw_text(t, division_text(parameter(kPortDivision)), 0);
  glPopMatrix();

  glPushMatrix();
  glTranslatef(-1.155f, -0.425f, 0);
  glScalef(7 * u, 7 * u, 1);
  gl_black.apply_alpha(0.7f);
  gl_draw_text(t, "BPM:", 1);
  glPopMatrix();

  // Comes after the division and BPM texts so that the cover lies over them too. Khaki is set
  // again because those texts changed the colour to black.
  if (shape == 5 && voicing < 4) {
    theme_khaki.apply_alpha(0.7f);
    rounded_over(t, rate_panel_, 12 * u);
  }

  const GLPoint regen_at = regen_knob_->position();
  glPushMatrix();
  glTranslatef(regen_at.x, regen_at.y, 0);
  // The inner push confines the 60 degree turn to the arc text; the disc shares only the move to
  // the knob's centre.
  glPushMatrix();
  glRotatef(60, 0, 0, 1);
  gl_black.apply_alpha(0.8f);
  gl_draw_text_arc(t, "Tickle.....Daze..........Kill", 0.23f, 8);
  glPopMatrix();
  theme_orange.apply_alpha(0.2f);
  gl_draw_disc(t, 0.16f, 0.16f);
  glPopMatrix();

  theme_cream.apply_alpha(0.45f);
  for (float y : {0.34f, 0.015f}) {
    glPushMatrix();
    glTranslatef(-0.263f, y, 0);
    // The corner radius equals the half height, which rounds the ends of the 6 pixel bar.
    gl_draw_frame(t, 0.31f, 3 * u, 3 * u);
    glPopMatrix();
  }
}

// Turns an exception from the allocation or the constructor into -1 with a null view, so callers
// need to check only the return code.
int create_phaser_view(PhaserUi* ui) {
  if (!ui) return -1;
  try {
    ui->view =
        new GLView_mtPhaserView(ui->plugin_uri.c_str(), ui->write, ui->controller, ui->touch);
  } catch (...) {
    ui->view = nullptr;
    return -1;
  }
  return 0;
}
