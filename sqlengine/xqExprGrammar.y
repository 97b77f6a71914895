/* Expression language of the query engine. Only the rules matter: a build-time converter turns
   bison's report of this grammar into the parser's tables, and the rule numbers (in the order
   written here, from 1) are the keys of TExprParser's actions. No mid-rule actions, no code. */
%define lr.type lalr
%define lr.default-reduction consistent
%expect 0

%token INTNUM 257 FLOATNUM 258 STRING 259 IDENT 260 MARKER 261 PARAM 262
%token OR 263 AND 264 NOT 265 MOD 266 DIV 267 SHL 268 SHR 269
%token NE 270 LE 271 GE 272
%token CASE 273 WHEN 274 THEN 275 ELSE 276 END 277 TRUE_ 278 FALSE_ 279
%token AGGREGATE 280 SUBQUERY 281
%token ILLEGAL 292 COMMENT 293 BLANK 294 TAB 295 NEWLINE 296

%start expr_root
%%
expr_root : expr ;
expr : expr OR and_e | and_e ;
and_e : and_e AND not_e | not_e ;
not_e : NOT not_e | cmp_e ;
cmp_e : add_e '=' add_e | add_e '<' add_e | add_e '>' add_e
      | add_e NE add_e | add_e LE add_e | add_e GE add_e | add_e ;
add_e : add_e '+' mul_e | add_e '-' mul_e | mul_e ;
mul_e : mul_e '*' sign_e | mul_e '/' sign_e | mul_e MOD sign_e | mul_e DIV sign_e
      | mul_e SHL sign_e | mul_e SHR sign_e | sign_e ;
sign_e : '-' sign_e | '+' sign_e | pow_e ;
pow_e : pow_e '^' primary | primary ;
primary : INTNUM | FLOATNUM | STRING | TRUE_ | FALSE_ | MARKER | IDENT | IDENT '.' IDENT
        | PARAM | AGGREGATE | SUBQUERY | '(' expr ')'
        | IDENT '(' ')' | IDENT '(' args ')'
        | CASE whens END | CASE whens ELSE expr END ;
whens : whens WHEN expr THEN expr | WHEN expr THEN expr ;
args : args ',' expr | expr ;
%%
