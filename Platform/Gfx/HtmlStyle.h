/*
 * Holds one constant: CSS text that a page's own <style> rules are laid over, so a page rule of
 * equal specificity wins over the same rule here. Since a CSS pixel is drawn as one point, the 8px
 * body margin and 40px list and quote indents are 8 and 40 points.
 */
#pragma once
// The default style of HTML elements for pages: display kinds, margins, heading sizes, lists,
// tables, links and the elements that show nothing. A page's own rules come after it.

namespace gfx {

// Em values in font-size are relative to the parent's font, and em margins to the element's own
// font. With a 12-point body font, for example, an h1 is 24 points and its top margin is 0.67 × 24
// ≈ 16 points. Selectors such as "ul ul" outweigh "ul" by specificity, so nested lists switch to
// circles and drop their vertical margins. Cell borders appear only on tables that carry a border
// attribute. The css delimiter on the raw string lets the text contain ")" and quotes freely.
inline constexpr const char* kHtmlDefaultStyle = R"css(
html { display: block; position: relative; }
head, script, style, title, meta, link, base, noscript, template, area, map, param, datalist { display: none; }
[hidden] { display: none; }
br { display: block; }
body { display: block; margin: 8px; color: #000000; line-height: 1.25; }
address, article, aside, blockquote, center, dd, details, dialog, dir, div, dl, dt, fieldset, figcaption,
figure, footer, form, h1, h2, h3, h4, h5, h6, header, hgroup, hr, legend, main, menu, nav, ol, p, pre,
section, summary, ul { display: block; }
p, dl, blockquote, figure, pre, ul, ol, menu, dir { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
center { text-align: center; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { font-size: 1em; margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
b, strong, th, dt { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
hr { margin-top: 0.5em; margin-bottom: 0.5em; border-style: inset; border-width: 1px; border-color: #999999; }
a:link, a { color: #0000ee; text-decoration: underline; }
ul, ol, menu, dir { padding-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
ol ol, ul ol { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; border-color: #808080; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
table[border] { border-style: solid; border-width: 1px; border-color: #808080; }
table[border] td, table[border] th { border-style: solid; border-width: 1px; border-color: #808080; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
img, input, select, button, textarea { display: inline-block; }
)css";

}  // namespace gfx
