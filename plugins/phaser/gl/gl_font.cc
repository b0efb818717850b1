#include "gl_font.h"

namespace {

// Advance widths of the characters 32..130, in glyph units.
const float kAdvances[kGlyphCount] = {
    0.474f, 0.551f, 0.552f, 1.283f, 0.946f, 1.435f, 1.170f, 0.287f,  // space ! " # $ % & '
    0.618f, 0.618f, 0.834f, 1.390f, 0.474f, 0.557f, 0.474f, 0.529f,  // ( ) * + , - . /
    0.946f, 0.946f, 0.946f, 0.946f, 0.946f, 0.946f, 0.946f, 0.946f,  // 0..7
    0.946f, 0.946f, 0.512f, 0.512f, 1.390f, 1.390f, 1.390f, 0.931f,  // 8 9 : ; < = > ?
    1.668f, 1.145f, 1.175f, 1.242f, 1.213f, 1.089f, 0.998f, 1.296f,  // @ A..G
    1.240f, 0.512f, 0.923f, 1.173f, 0.968f, 1.455f, 1.237f, 1.316f,  // H I J K L M N O
    1.113f, 1.316f, 1.191f, 1.113f, 0.991f, 1.196f, 1.043f, 1.558f,  // P Q R S T U V W
    1.045f, 1.038f, 1.003f, 0.637f, 0.529f, 0.637f, 1.668f, 0.834f,  // X Y Z [ \ ] ^ _
    0.834f, 0.938f, 1.022f, 0.919f, 1.026f, 0.951f, 0.541f, 1.017f,  // ` a..g
    1.004f, 0.454f, 0.452f, 0.925f, 0.459f, 1.463f, 0.996f, 1.014f,  // h i j k l m n o
    1.022f, 1.022f, 0.640f, 0.911f, 0.530f, 0.996f, 0.884f, 1.277f,  // p q r s t u v w
    0.861f, 0.896f, 0.844f, 0.834f, 0.834f, 0.834f, 1.390f, 0.180f,  // x y z { | } ~ 127
    0.180f, 1.300f, 1.300f,                                          // 128 129 130
};

}  // namespace

float glyph_advance(int c) {
  if (c < kGlyphFirst || c > kGlyphLast) return 0;
  return kAdvances[c - kGlyphFirst];
}
